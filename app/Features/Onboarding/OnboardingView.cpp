/*
 * Builds the onboarding sheet: a step indicator, a stack of seven WizardStep pages and a footer.
 * `followWizardSteps` ties all three to the view model's current step. Signals from
 * AppLifecycleManager about camera, accessibility and primary-hand changes recolour the matching
 * symbols and buttons. The camera button asks for access through ScreenServices and stores the
 * answer in the app state. The footer's last button runs `finish`, which turns tracking on, saves,
 * starts a session and closes the sheet.
 */
#include "Features/Onboarding/OnboardingView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/CardSurface.h"
#include "Features/Common/Color.h"
#include "Features/Common/ProminentButton.h"
#include "Features/Common/ScreenServices.h"
#include "Features/Common/SettingsBinding.h"
#include "Features/Common/StepIndicator.h"
#include "Features/Common/SymbolView.h"
#include "Features/Common/VantoLogoView.h"
#include "Features/Common/WizardParts.h"
#include "Features/Common/WizardProgress.h"
#include "Features/Onboarding/OnboardingViewModel.h"

namespace vanto {

namespace {

constexpr int kInsetPixels = 36;
constexpr int kSpacingPixels = 24;
constexpr int kIndicatorHeightPixels = 3;
constexpr int kStepSymbolPixels = 40;
constexpr int kDoneSymbolPixels = 44;
constexpr int kLogoPixels = 64;
constexpr int kTutorialSpacingPixels = 10;
constexpr int kTutorialSymbolPixels = 15;
constexpr int kTutorialSymbolFramePixels = 24;

// Holds a tutorial row's symbol name, title and description, all static strings.
struct TutorialRow {
    const char* symbol;
    const char* title;
    const char* description;
};

// Four rows, shown top to bottom in this order on the gestures page.
constexpr TutorialRow kTutorialRows[] = {
    {"hand.point.up.left", "Index Finger", "Moves cursor smoothly"},
    {"hand.pinch", "Index Pinch", "Left click or drag"},
    {"hand.tap", "Middle Pinch", "Right click"},
    {"arrow.up.and.down", "Two Fingers", "Scrolls documents"},
};

/// One row of the gestures screen: symbol, title, flexible space and description on a light,
/// rounded fill without a stroke.
QWidget* tutorialRow(const TutorialRow& content, QWidget* parent) {
    auto* row = new CardSurface(0, Color::hex(palette::cardFill), 8, parent);
    row->setStroke(Qt::transparent);
    auto* layout = row->row(kDefaultSpacingPixels);
    layout->setContentsMargins(16, 8, 16, 8);
    auto* frame = new QWidget(row);
    // A fixed 24-pixel frame around the 15-pixel symbol keeps the titles of all rows aligned,
    // whatever each symbol's width.
    frame->setFixedWidth(kTutorialSymbolFramePixels);
    columnLayout(frame, 0)->addWidget(new SymbolView(content.symbol, sheetTextColor(), kTutorialSymbolPixels, frame), 0,
                                      Qt::AlignCenter);
    layout->addWidget(frame);
    layout->addWidget(makeText(content.title, TextStyle::medium(13), sheetTextColor(), row));
    // The stretch pushes the description to the row's right end.
    layout->addStretch(1);
    layout->addWidget(makeText(content.description, TextStyle::regular(12), Color::hex(palette::secondaryText), row));
    return row;
}

}  // namespace

OnboardingView::OnboardingView(AppLifecycleManager& appState, ScreenServices& services, Binding<bool> isPresented,
                               QWidget* parent)
    : QWidget(parent),
      appState_(&appState),
      services_(services),
      isPresented_(std::move(isPresented)),
      viewModel_(new OnboardingViewModel(this)) {
    setObjectName("OnboardingView");
    // The column is fixed at 520 × 440.
    auto* column = sheetColumn(this, QSize(kWidthPixels, kHeightPixels), kInsetPixels, kSpacingPixels);
    // The indicator has one segment per step (seven) and is 3 pixels high.
    indicator_ = new StepIndicator(OnboardingViewModel::kStepCount, kIndicatorHeightPixels, this);
    column->addWidget(indicator_);
    // The step stack gets stretch 1, so it takes the height left over by the indicator and footer.
    column->addWidget(makeSteps(), 1);
    footer_ = new WizardFooter("Back", *viewModel_, [this] { finish(); }, this);
    column->addWidget(footer_);
    // Intermediate steps label the forward button "Continue", and the last step labels it "Start
    // Using Vanto".
    followWizardSteps(*viewModel_, *indicator_, *steps_, *footer_,
                      {.next = "Continue", .nextPadding = 18, .finish = "Start Using Vanto", .finishPadding = 20});

    connect(&appState, &AppLifecycleManager::isCameraAuthorizedChanged, this, &OnboardingView::refreshPermissions);
    connect(&appState, &AppLifecycleManager::isAccessibilityTrustedChanged, this,
            &OnboardingView::refreshPermissions);
    connect(&appState, &AppLifecycleManager::primaryHandChanged, this, &OnboardingView::refreshHand);
    // Both refreshes run once here, because the signals only report later changes.
    refreshPermissions();
    refreshHand();
}

QWidget* OnboardingView::makeSteps() {
    steps_ = new QStackedWidget(this);
    const QColor ink = Color::hex(palette::ink);

    auto* welcome = new WizardStep({.topView = new VantoLogoView(kLogoPixels, std::nullopt, true),
                                    .title = "Welcome to Vanto",
                                    .titleStyle = TextStyle::bold(22),
                                    .body = "Your hands. Your computer. No touch required.\n"
                                            "Transform your built-in camera into a touchless trackpad."},
                                   steps_);

    // The button starts without text; `refreshPermissions` gives it its title and tint.
    cameraButton_ = new ProminentButton(QString(), ink, [this] { requestCamera(); });
    auto* camera = new WizardStep({.symbol = StepSymbol{"camera.fill", kStepSymbolPixels, ink},
                                   .title = "Camera Permission",
                                   .titleStyle = TextStyle::semibold(18),
                                   .body = "Vanto uses your camera strictly for local hand pose recognition. Video "
                                           "frames are never recorded or transmitted.",
                                   .control = cameraButton_},
                                  steps_);
    // The symbol pointer is kept so `refreshPermissions` can recolour it later.
    cameraSymbol_ = camera->symbol();

    accessibilityButton_ =
        new ProminentButton(QString(), ink, [this] { services_.openAccessibilitySettings(); });
    auto* accessibility = new WizardStep(
        {.symbol = StepSymbol{"accessibility", kStepSymbolPixels, ink},
         .title = "Accessibility Privileges",
         .titleStyle = TextStyle::semibold(18),
         .body = "Linux requires input-injection access (X11 XTest or /dev/uinput) so Vanto can synthesize cursor "
                 "movement and clicks across your applications.",
         .control = accessibilityButton_},
        steps_);
    accessibilitySymbol_ = accessibility->symbol();

    auto* hand = new WizardStep({.symbol = StepSymbol{"hand.raised.fill", kStepSymbolPixels,
                                                      Color::hex(palette::secondaryText)},
                                 .title = "Hand Positioning",
                                 .titleStyle = TextStyle::semibold(18),
                                 .body = "Hold your hand comfortably 1.5 to 2 feet away from the screen, within your "
                                         "camera's field of view."},
                                steps_);
    // The hand symbol starts in the secondary colour; `refreshHand` turns it green.
    handSymbol_ = hand->symbol();

    auto* cursor = new WizardStep({.symbol = StepSymbol{"scope", kStepSymbolPixels, ink},
                                   .title = "Cursor Mapping",
                                   .titleStyle = TextStyle::semibold(18),
                                   .body = "Extending your index finger smoothly controls the system cursor. The One "
                                           "Euro filter prevents hand tremor."},
                                  steps_);

    auto* gestures = new WizardStep({.title = "Essential Gestures",
                                     .titleStyle = TextStyle::semibold(18),
                                     .control = makeTutorialRows(),
                                     .spacing = kTutorialSpacingPixels},
                                    steps_);

    auto* ready = new WizardStep(
        {.symbol = StepSymbol{"checkmark.circle.fill", kDoneSymbolPixels, Color::systemGreen()},
         .title = "You're All Set!",
         .titleStyle = TextStyle::semibold(20),
         .body = "Press Emergency Pause or the Menu Bar icon at any time to temporarily suspend tracking."},
        steps_);

    // The order of adding sets the page order, matching steps 1 to 7 of the view model.
    for (QWidget* step : {welcome, camera, accessibility, hand, cursor, gestures, ready}) steps_->addWidget(step);
    return steps_;
}

QWidget* OnboardingView::makeTutorialRows() {
    auto* rows = new QWidget(this);
    rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = columnLayout(rows, kTutorialSpacingPixels);
    for (const TutorialRow& row : kTutorialRows) column->addWidget(tutorialRow(row, rows));
    return rows;
}

QWidget* OnboardingView::currentStepView() const { return steps_->currentWidget(); }

void OnboardingView::requestCamera() {
    // Every press asks on its own; the answer, whatever it is, is what the screen then shows.
    services_.requestCameraAccess(this, [this](bool granted) {
        // The answer may come after the app state is gone, so the QPointer is checked first.
        if (appState_) appState_->setCameraAuthorized(granted);
        // A denial opens the camera privacy settings.
        if (!granted) services_.openCameraPrivacySettings();
    });
}

void OnboardingView::finish() {
    if (!appState_) return;
    // Tracking is switched on before saving, so the saved settings include it.
    appState_->editSettings([](VantoSettings& settings) { settings.isTrackingEnabled = true; });
    saveSettings(*appState_, services_);
    appState_->startTrackingSession();
    // Clearing the binding closes the sheet. This is the only path in this view that turns
    // tracking on.
    isPresented_.set(false);
}

void OnboardingView::refreshPermissions() {
    if (!appState_) return;
    // A permission's symbol and button turn green, and the button says so, while it is granted.
    auto show = [](SymbolView* symbol, ProminentButton* button, bool granted, const QString& grantedTitle,
                   const QString& askTitle) {
        const QColor tint = granted ? Color::systemGreen() : Color::hex(palette::ink);
        symbol->setTint(tint);
        button->setText(granted ? grantedTitle : askTitle);
        button->setTint(tint);
    };
    show(cameraSymbol_, cameraButton_, appState_->isCameraAuthorized(), "Camera Access Granted",
         "Enable Camera Access");
    show(accessibilitySymbol_, accessibilityButton_, appState_->isAccessibilityTrusted(), "Accessibility Granted",
         "Open System Settings");
}

void OnboardingView::refreshHand() {
    if (!appState_) return;
    // The symbol is green while the app state reports a primary hand, and the secondary colour
    // otherwise.
    handSymbol_->setTint(appState_->primaryHand() ? Color::systemGreen() : Color::hex(palette::secondaryText));
}

}  // namespace vanto
