#pragma once

#include "Features/Settings/Tabs/SettingsTab.h"

namespace vanto {

/// The Scrolling tab: scroll speed, natural direction and horizontal scrolling. Every edit is
/// saved at once.
class SettingsScrollingTab : public SettingsTab {
    Q_OBJECT
public:
    SettingsScrollingTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);
};

}  // namespace vanto
