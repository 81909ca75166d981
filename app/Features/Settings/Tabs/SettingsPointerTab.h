#pragma once

#include <vector>

#include "Features/Settings/Tabs/SettingsTab.h"

namespace vanto {

class ChipButton;
class PointerStudioPreview;

/// The Pointer tab: the live preview, the floating pointer's switch and, while it is on, the
/// style and colour chips, size, opacity and the pinch-and-ripple switch. Every edit is saved at
/// once.
class SettingsPointerTab : public SettingsTab {
    Q_OBJECT
public:
    SettingsPointerTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);

    PointerStudioPreview* preview() const { return preview_; }
    /// The controls shown only while the floating pointer is switched on.
    QWidget* pointerControls() const { return pointerControls_; }
    const std::vector<ChipButton*>& styleChips() const { return styleChips_; }
    const std::vector<ChipButton*>& themeChips() const { return themeChips_; }

private:
    QWidget* chipSection(const QString& heading, std::vector<ChipButton*> chips, QWidget* parent);
    /// Shows the pointer controls only while the floating pointer is switched on.
    void refresh();

    PointerStudioPreview* preview_;
    QWidget* pointerControls_;
    std::vector<ChipButton*> styleChips_;
    std::vector<ChipButton*> themeChips_;
};

}  // namespace vanto
