#pragma once

#include <vector>

#include "Features/Settings/Tabs/SettingsTab.h"

namespace vanto {

class ChipButton;

/// The Cursor tab: the tracking mode chips, the cursor gain, the adaptive acceleration and the
/// pointer filter's two parameters and dead zone. Every edit is saved at once.
class SettingsCursorTab : public SettingsTab {
    Q_OBJECT
public:
    SettingsCursorTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);

    /// The mode chips, in the order of the tracking modes.
    const std::vector<ChipButton*>& modeChips() const { return modeChips_; }

private:
    QWidget* modeCard();

    std::vector<ChipButton*> modeChips_;
};

}  // namespace vanto
