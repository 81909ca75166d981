/*
 * Builds the System tab with four parts in order: a software-update card, three stored switches,
 * and the emergency-hotkey card. The update card holds a status line and three controls: a check
 * button, an install button and a spinner. `refreshUpdateCard` derives all of them from
 * `services().updateStatus()`. It runs once at construction and again on every
 * `updateStatusChanged`. The install button acts on `offeredRelease_`, the manifest captured at
 * the last refresh, not on the status at the moment it is clicked.
 */
#include "Features/Settings/Tabs/SettingsSystemTab.h"

#include <type_traits>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/ButtonLooks.h"
#include "Features/Common/CardSurface.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/ScreenServices.h"
#include "Features/Common/SettingsBinding.h"
#include "Features/Common/SymbolView.h"
#include "Features/Common/Text.h"
#include "Features/Settings/Components/ActivityIndicator.h"
#include "Features/Settings/Components/SettingsCard.h"

namespace vanto {

namespace {

constexpr int kUpdateCardSpacingPixels = 10;
constexpr int kHeadingSpacingPixels = 3;
constexpr int kTitleSpacingPixels = 6;
constexpr int kSymbolSizePixels = 13;
constexpr int kHotkeyCardSpacingPixels = 6;
constexpr int kParagraphLineSpacingPixels = 3;

QString text(const std::string& value) { return QString::fromStdString(value); }

/// The message and its colour that the update card shows for a status; none for idle.
struct StatusMessage {
    QString text;
    QColor color;
};

// Maps each alternative of the status variant to one message and colour. Idle yields none, which
// hides the status line. The final branch's static_assert makes the build fail if the variant
// gains an alternative that has no branch here.
std::optional<StatusMessage> messageFor(const AppUpdateStatus& status) {
    const QColor grey = Color::hex(palette::secondaryText);
    return std::visit(
        [&](const auto& state) -> std::optional<StatusMessage> {
            using State = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<State, update_status::Idle>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<State, update_status::Checking>) {
                return StatusMessage{"Checking GitHub Releases for newer Linux builds...", grey};
            } else if constexpr (std::is_same_v<State, update_status::UpToDate>) {
                // With version "1.2.0" and commit "abc123" this reads "Vanto is up to date (v1.2.0
                // • abc123)." in green.
                return StatusMessage{
                    "Vanto is up to date (v" + text(state.version) + " \u2022 " + text(state.commitSHA) + ").",
                    Color::systemGreen()};
            } else if constexpr (std::is_same_v<State, update_status::UpdateAvailable>) {
                return StatusMessage{"New build available: v" + text(state.manifest.version) + " (" +
                                         text(state.manifest.commitSHA) + "). Ready to install and relaunch.",
                                     Color::systemBlue()};
            } else if constexpr (std::is_same_v<State, update_status::Failed>) {
                // A failure shows the updater's own message unchanged, in red.
                return StatusMessage{text(state.message), Color::systemRed()};
            } else if constexpr (std::is_same_v<State, update_status::Downloading>) {
                return StatusMessage{"Downloading latest Vanto-Linux.zip...", grey};
            } else {
                static_assert(std::is_same_v<State, update_status::Installing>);
                return StatusMessage{"Verifying code signature and swapping Vanto.app bundle...", grey};
            }
        },
        status);
}

// The three in-progress states: they show the spinner and hide the check button, so no second
// check can start mid-run.
bool isBusy(const AppUpdateStatus& status) {
    return std::holds_alternative<update_status::Checking>(status) ||
           std::holds_alternative<update_status::Downloading>(status) ||
           std::holds_alternative<update_status::Installing>(status);
}

}  // namespace

SettingsSystemTab::SettingsSystemTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent)
    : SettingsTab(appState, services, parent) {
    column()->addWidget(softwareUpdateCard());
    addToggle("Launch at Login", "Starts Vanto in the background upon user login.",
              settingsField(appState, &VantoSettings::launchAtLogin));
    addToggle("Menu Bar Only Mode", "Hides the taskbar entry and main window, leaving only the tray status icon.",
              settingsField(appState, &VantoSettings::menuBarOnlyMode));
    addToggle("Native Alt+Tab for App Switcher",
              "Triggers the desktop's native app switcher instead of Vanto's floating dock.",
              settingsField(appState, &VantoSettings::useNativeAppSwitcher));
    column()->addWidget(hotkeyCard());

    // Every status change redraws the card; the initial call below covers the status that already
    // exists before any signal arrives.
    connect(&services, &ScreenServices::updateStatusChanged, this, &SettingsSystemTab::refreshUpdateCard);
    refreshUpdateCard();
}

QWidget* SettingsSystemTab::softwareUpdateCard() {
    // Uses `SettingsCard`'s padding and corner radius so this card lines up with the other cards
    // of the tab.
    auto* card = new CardSurface(SettingsCard::kPaddingPixels, Qt::white, SettingsCard::kCornerRadiusPixels, this);
    auto* layout = card->column(kUpdateCardSpacingPixels);

    auto* top = new QWidget(card);
    auto* topLayout = rowLayout(top);
    auto* heading = new QWidget(top);
    auto* headingLayout = columnLayout(heading, kHeadingSpacingPixels);
    auto* titleLine = new QWidget(heading);
    auto* titleLayout = rowLayout(titleLine, kTitleSpacingPixels);
    titleLayout->addWidget(new SymbolView("arrow.triangle.2.circlepath.circle.fill", Color::hex(palette::ink),
                                          kSymbolSizePixels, titleLine));
    titleLayout->addWidget(
        makeText("Automatic Software Updates (OTA)", TextStyle::semibold(13), Color::hex(palette::ink), titleLine));
    titleLayout->addStretch();
    headingLayout->addWidget(titleLine);
    // Built once from the running build's version and commit, and never updated by
    // `refreshUpdateCard`.
    buildLine_ = new TextBlock("Current Build: v" + text(services().currentVersion()) + " (" +
                                   text(services().currentCommitSHA()) +
                                   ") \u2022 Automatically syncs with latest main branch releases.",
                               TextStyle::regular(11), Color::hex(palette::secondaryText), heading);
    headingLayout->addWidget(buildLine_);
    topLayout->addWidget(heading, 1);

    checkButton_ = new PlainButton("Check for Updates", lightButtonLook(Color::hex(palette::cardFill), 12, 6), [this] { services().checkForUpdates(); },
                                   top);
    // Starts without a label; `refreshUpdateCard` names the offered commit. Clicking does nothing
    // while no release is offered.
    installButton_ = new PlainButton({}, darkButtonLook(12, 6, TextStyle::semibold(11)),
                                     [this] {
                                         if (offeredRelease_) services().downloadAndInstallUpdate(*offeredRelease_);
                                     },
                                     top);
    progressIndicator_ = new ActivityIndicator(top);
    // The casts give the initializer list one element type, since the three controls have
    // different classes.
    for (QWidget* control : {static_cast<QWidget*>(checkButton_), static_cast<QWidget*>(installButton_),
                             static_cast<QWidget*>(progressIndicator_)}) {
        topLayout->addWidget(control, 0, Qt::AlignVCenter);
    }
    layout->addWidget(top);

    // Starts empty; `refreshUpdateCard` fills it in or hides it.
    statusMessage_ = new TextBlock({}, TextStyle::medium(11), Color::hex(palette::secondaryText), card);
    layout->addWidget(statusMessage_);
    return card;
}

QWidget* SettingsSystemTab::hotkeyCard() {
    auto* card = new SettingsCard(this);
    auto* layout = card->column(kHotkeyCardSpacingPixels);
    layout->addWidget(makeText("Emergency Safety Hotkey", TextStyle::semibold(13), Color::hex(palette::ink), card));
    layout->addWidget(new TextBlock("Press Alt+Esc from any application to instantly suspend camera capture, release "
                                    "all held buttons, and stop mouse movement.",
                                    TextStyle::regular(11), Color::hex(palette::secondaryText), card,
                                    kParagraphLineSpacingPixels));
    return card;
}

void SettingsSystemTab::refreshUpdateCard() {
    const AppUpdateStatus status = services().updateStatus();
    const std::optional<StatusMessage> message = messageFor(status);
    statusMessage_->setVisible(message.has_value());
    if (message) {
        statusMessage_->setText(message->text);
        statusMessage_->setColor(message->color);
    }

    // Exactly one control shows per status. UpdateAvailable shows the install button. Checking,
    // Downloading and Installing show the spinner. Idle, UpToDate and Failed show the check
    // button. For example, Downloading shows only the spinner and clears `offeredRelease_`.
    const auto* available = std::get_if<update_status::UpdateAvailable>(&status);
    // The manifest is reset on every refresh, so the install button can never act on a release
    // from an earlier status.
    offeredRelease_ = available ? std::optional<ReleaseManifest>(available->manifest) : std::nullopt;
    if (available) installButton_->setText("Update & Relaunch (" + text(available->manifest.commitSHA) + ")");
    installButton_->setVisible(available != nullptr);
    progressIndicator_->setVisible(isBusy(status));
    checkButton_->setVisible(!available && !isBusy(status));
}

}  // namespace vanto
