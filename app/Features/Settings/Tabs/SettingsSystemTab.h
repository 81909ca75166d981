#pragma once

#include <optional>

#include "Features/Settings/Tabs/SettingsTab.h"
#include "Utilities/Update/ReleaseManifest.h"

namespace vanto {

class ActivityIndicator;
class PlainButton;
class TextBlock;

/// The System tab: the software update card, which follows every status of the updater, the
/// three stored switches (launch at login, tray-only mode, native application switcher) and the
/// emergency hotkey reminder.
class SettingsSystemTab : public SettingsTab {
    Q_OBJECT
public:
    SettingsSystemTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);

    // The update card's parts, for tests.
    TextBlock* buildLine() const { return buildLine_; }
    /// The status message; hidden when the status has none.
    TextBlock* statusMessage() const { return statusMessage_; }
    PlainButton* checkButton() const { return checkButton_; }
    PlainButton* installButton() const { return installButton_; }
    ActivityIndicator* progressIndicator() const { return progressIndicator_; }

private:
    QWidget* softwareUpdateCard();
    QWidget* hotkeyCard();
    /// Shows the message and the action control of the updater's status.
    void refreshUpdateCard();

    TextBlock* buildLine_ = nullptr;
    TextBlock* statusMessage_ = nullptr;
    PlainButton* checkButton_ = nullptr;
    PlainButton* installButton_ = nullptr;
    ActivityIndicator* progressIndicator_ = nullptr;
    /// The release the install button offers: the one of the status it was drawn for.
    std::optional<ReleaseManifest> offeredRelease_;
};

}  // namespace vanto
