/*
 * Builds the seven-step calibration wizard sheet and keeps it in step with its model and with the
 * application's state. The constructor assembles a header, a step indicator, a stack of step pages
 * and a footer, then followWizardSteps ties the model's current step to the indicator, the visible
 * page and the footer buttons. Changes to the step or the test-click count refresh the header and
 * test-button texts. Hand and settings changes from AppLifecycleManager refresh the hand symbol,
 * the status badge, the slider labels and the sliders. Both sliders write straight into the
 * settings through bindings, and only finish() saves them.
 */
#include "Features/Calibration/CalibrationView.h"

#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Calibration/CalibrationViewModel.h"
#include "Features/Common/CardSurface.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/ProminentButton.h"
#include "Features/Common/SettingsBinding.h"
#include "Features/Common/StepIndicator.h"
#include "Features/Common/SymbolView.h"
#include "Features/Common/WizardParts.h"
#include "Features/Common/WizardProgress.h"
#include "Features/Common/CustomSliderBar.h"

namespace vanto {

namespace {

constexpr int kInsetPixels = 32;
constexpr int kSpacingPixels = 24;
constexpr int kIndicatorHeightPixels = 4;
constexpr int kCardPaddingPixels = 24;
constexpr double kCardCornerRadius = 12;
constexpr int kStepSymbolPixels = 36;
constexpr int kDoneSymbolPixels = 44;

// Slider bounds and step sizes: the width is a fraction of the camera picture's width, and the
// sensitivity is a multiplier shown as, for example, "1.25x".
constexpr CustomSliderBar::Range kWidthRange{0.4, 0.9};
constexpr double kWidthStep = 0.05;
constexpr CustomSliderBar::Range kSensitivityRange{0.5, 2.5};
constexpr double kSensitivityStep = 0.05;

ChipLook statusBadgeLook() {
    return ChipLook::make(TextStyle::medium(12), sheetTextColor(), Qt::white)
        .withStroke(Color::hex(palette::hairline))
        .rounded(8)
        .padded(12, 4);
}

ChipLook closeButtonLook() {
    return ChipLook().withSymbol("xmark.circle.fill", 18, Color::hex("CCCCCC")).padded(0, 0);
}

/// "Width Coverage: 70%": the width in whole percent, truncated.
QString widthCoverageText(double width) {
    // Truncates rather than rounds: a width of 0.657 gives 65, not 66.
    return "Width Coverage: " + QString::number(static_cast<long long>(std::trunc(width * 100))) + "%";
}

}  // namespace

CalibrationView::CalibrationView(AppLifecycleManager& appState, ScreenServices& services, Binding<bool> isPresented,
                                 QWidget* parent)
    : QWidget(parent),
      appState_(&appState),
      services_(services),
      isPresented_(std::move(isPresented)),
      viewModel_(new CalibrationViewModel(this)) {
    setObjectName("CalibrationView");
    auto* column = sheetColumn(this, QSize(kWidthPixels, kHeightPixels), kInsetPixels, kSpacingPixels);
    column->addWidget(makeHeader());
    indicator_ = new StepIndicator(CalibrationViewModel::kStepCount, kIndicatorHeightPixels, this);
    column->addWidget(indicator_);
    column->addWidget(makeSteps(), 1);
    footer_ = new WizardFooter("Previous", *viewModel_, [this] { finish(); }, this);
    column->addWidget(footer_);
    // Runs only after the header, indicator, steps and footer all exist, since it wires the four
    // together; the labels for the footer's next and finish buttons are supplied here.
    followWizardSteps(*viewModel_, *indicator_, *steps_, *footer_, {.next = "Next Step", .finish = "Finish"});

    connect(viewModel_, &WizardStepModel::currentStepChanged, this, &CalibrationView::refreshStep);
    connect(viewModel_, &CalibrationViewModel::testClickCountChanged, this, &CalibrationView::refreshStep);
    connect(&appState, &AppLifecycleManager::primaryHandChanged, this, &CalibrationView::refreshHand);
    connect(&appState, &AppLifecycleManager::settingsChanged, this, &CalibrationView::refreshSettings);
    // These three refreshes fill in the texts and tints once, because the connected signals fire
    // only on later changes. They must run after makeHeader and makeSteps, which set every pointer
    // they touch.
    refreshStep();
    refreshHand();
    refreshSettings();
}

QWidget* CalibrationView::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = rowLayout(header);
    auto* titles = new QWidget(header);
    auto* column = columnLayout(titles, 2);
    column->addWidget(makeText("Calibration Wizard", TextStyle::semibold(18), Color::hex(palette::ink), titles));
    stepLabel_ = makeText(QString(), TextStyle::regular(12), Color::hex(palette::secondaryText), titles);
    column->addWidget(stepLabel_);
    row->addWidget(titles);
    row->addStretch(1);
    // Only closes the sheet: nothing is saved, and changes already made with the sliders stay in
    // the live settings.
    closeButton_ = new PlainButton(QString(), closeButtonLook(), [this] { isPresented_.set(false); }, header);
    closeButton_->setObjectName("CloseButton");
    closeButton_->setToolTip("Close");
    row->addWidget(closeButton_);
    return header;
}

// Stacks the slider above its centred value label; expanding horizontally lets the slider fill the
// card's width.
QWidget* CalibrationView::makeSliderControl(CustomSliderBar* slider, QLabel* label) {
    auto* control = new QWidget(this);
    control->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = columnLayout(control, kDefaultSpacingPixels);
    column->addWidget(slider);
    column->addWidget(label, 0, Qt::AlignHCenter);
    return control;
}

QWidget* CalibrationView::makeSteps() {
    // The page stack sits inside the rounded card. Pages are added at the end in step order, so
    // page index i shows step i + 1.
    auto* card = new CardSurface(kCardPaddingPixels, Color::hex(palette::cardFill), kCardCornerRadius, this);
    steps_ = new QStackedWidget(card);
    card->column(16)->addWidget(steps_);

    const QColor ink = Color::hex(palette::ink);
    const QColor secondary = Color::hex(palette::secondaryText);

    statusBadge_ = new Pill(QString(), statusBadgeLook());
    auto* step1 = new WizardStep({.symbol = StepSymbol{"hand.raised.fill", kStepSymbolPixels, secondary},
                                  .title = "Position Your Hand",
                                  .body = "Raise your dominant hand 1 to 2 feet in front of your computer's camera. "
                                          "Ensure good ambient lighting.",
                                  .control = statusBadge_},
                                 steps_);
    // Kept so that refreshHand can tint the raised-hand symbol green while a hand is tracked.
    handSymbol_ = step1->symbol();

    // The width is kept within the picture: X + width never passes its right edge.
    const Binding<double> width = settingsField(*appState_, &VantoSettings::activeRegionWidth);
    // Wraps the settings binding: reading is unchanged, while writing clamps the value to 1 −
    // activeRegionX. With X = 0.2, dragging to 0.9 stores 0.8. If the application state is gone,
    // the write is dropped.
    const Binding<double> widthInPicture{width.get, [state = appState_, set = width.set](double value) {
                                             if (state) set(std::min(value, 1.0 - state->settings().activeRegionX));
                                         }};
    widthSlider_ = new CustomSliderBar(widthInPicture, kWidthRange, kWidthStep);
    widthLabel_ = makeText(QString(), TextStyle::regular(12).mono(), secondary, nullptr);
    auto* step2 = new WizardStep(
        {.title = "Active Interaction Region",
         .body = "Controls the normalized rectangular zone of the camera mapped across your screen.",
         .control = makeSliderControl(widthSlider_, widthLabel_)},
        steps_);

    auto* step3 = new WizardStep(
        {.symbol = StepSymbol{"arrow.up.left.circle", kStepSymbolPixels, ink},
         .title = "Reach Upper-Left",
         .body = "Extend your index finger comfortably toward the upper-left of your natural gesture field."},
        steps_);
    auto* step4 = new WizardStep({.symbol = StepSymbol{"arrow.down.right.circle", kStepSymbolPixels, ink},
                                  .title = "Reach Lower-Right",
                                  .body = "Extend your index finger toward the lower-right of your comfort zone."},
                                 steps_);

    // Bound directly to the settings, with no clamp beyond the slider's own range.
    sensitivitySlider_ = new CustomSliderBar(settingsField(*appState_, &VantoSettings::cursorSensitivity),
                                             kSensitivityRange, kSensitivityStep);
    sensitivityLabel_ = makeText(QString(), TextStyle::regular(12).mono(), secondary, nullptr);
    auto* step5 = new WizardStep({.title = "Cursor Sensitivity",
                                  .body = "Adjust cursor tracking speed and One Euro filter jitter reduction.",
                                  .bodyCentred = false,
                                  .control = makeSliderControl(sensitivitySlider_, sensitivityLabel_)},
                                 steps_);

    // Each press only raises the model's counter; refreshStep then shows the new count in the
    // button's text.
    testButton_ = new ProminentButton(QString(), ink, [this] { viewModel_->countTestClick(); });
    auto* step6 = new WizardStep({.symbol = StepSymbol{"hand.pinch", kStepSymbolPixels, ink},
                                  .title = "Pinch-to-Click Test",
                                  .body = "Tap your index finger and thumb together to test click registration.",
                                  .bodyCentred = false,
                                  .control = testButton_},
                                 steps_);

    auto* step7 = new WizardStep(
        {.symbol = StepSymbol{"checkmark.circle.fill", kDoneSymbolPixels, Color::systemGreen()},
         .title = "Calibration Complete",
         .titleStyle = TextStyle::semibold(18),
         .body = "Your custom calibration profile has been saved. You're ready to control your computer touchlessly."},
        steps_);

    // The order here fixes each page's index, and so which step number shows which page.
    for (QWidget* step : {step1, step2, step3, step4, step5, step6, step7}) steps_->addWidget(step);
    return card;
}

QWidget* CalibrationView::currentStepView() const { return steps_->currentWidget(); }

void CalibrationView::refreshStep() {
    // The model counts steps from 1, so the header reads, for example, "Step 3 of 7".
    stepLabel_->setText("Step " + QString::number(viewModel_->currentStep()) + " of " +
                        QString::number(CalibrationViewModel::kStepCount));
    testButton_->setText("Test Click Target (" + QString::number(viewModel_->testClickCount()) + ")");
}

void CalibrationView::refreshHand() {
    // appState_ is a QPointer, so each refresh first checks that the state still exists.
    if (!appState_) return;
    const bool hasHand = appState_->primaryHand().has_value();
    handSymbol_->setTint(hasHand ? Color::systemGreen() : Color::hex(palette::secondaryText));
    const QString badge = hasHand ? "Hand Detected" : "Waiting for Hand...";
    // Setting the text only when it changes avoids touching the badge on hand updates that leave
    // the status the same.
    if (statusBadge_->text() != badge) statusBadge_->setText(badge);
}

void CalibrationView::refreshSettings() {
    if (!appState_) return;
    const VantoSettings& settings = appState_->settings();
    widthLabel_->setText(widthCoverageText(settings.activeRegionWidth));
    sensitivityLabel_->setText(formatted("Sensitivity: %.2fx", settings.cursorSensitivity));
    // Repainting the sliders makes them show a value that was changed elsewhere or clamped on
    // write.
    widthSlider_->update();
    sensitivitySlider_->update();
}

void CalibrationView::finish() {
    // Saves the live settings through the screen services before closing; if the state is gone, it
    // only closes.
    if (appState_) saveSettings(*appState_, services_);
    isPresented_.set(false);
}

}  // namespace vanto
