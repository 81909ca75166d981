#pragma once

#include "Features/Settings/Tabs/SettingsTab.h"

namespace vanto {

class Pill;
class PlainButton;

/// The Privacy tab: camera access and input-injection access with their badges, each with a way
/// to its help page and a way to read the permissions again, and the data-retention statement.
class SettingsPrivacyTab : public SettingsTab {
    Q_OBJECT
public:
    SettingsPrivacyTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);

    /// One permission card's parts, for tests.
    struct PermissionCard {
        Pill* badge = nullptr;
        PlainButton* openButton = nullptr;
        PlainButton* refreshButton = nullptr;
    };
    const PermissionCard& cameraCard() const { return camera_; }
    const PermissionCard& accessibilityCard() const { return accessibility_; }

private:
    PermissionCard permissionCard(const QString& title, const QString& subtitle, std::function<void()> onOpen);
    void refresh();

    PermissionCard camera_;
    PermissionCard accessibility_;
};

}  // namespace vanto
