#pragma once

#include "Features/Settings/Tabs/SettingsTab.h"

namespace vanto {

/// The Gestures tab: pinch ratio, drag delay, double-click window, swipe speed and cooldown, and
/// the native application switcher. Every edit is saved at once.
class SettingsGesturesTab : public SettingsTab {
    Q_OBJECT
public:
    SettingsGesturesTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);
};

}  // namespace vanto
