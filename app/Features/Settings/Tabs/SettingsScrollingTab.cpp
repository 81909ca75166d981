/*
 * Adds three rows to the tab's column in this order: a scroll speed slider and two switches. Each
 * row is bound to a field of the stored settings and, through `SettingsTab`, saves after every
 * edit and is redrawn when the settings change.
 */
#include "Features/Settings/Tabs/SettingsScrollingTab.h"

#include "Features/Common/SettingsBinding.h"

namespace vanto {

SettingsScrollingTab::SettingsScrollingTab(AppLifecycleManager& appState, ScreenServices& services,
                                           QWidget* parent)
    : SettingsTab(appState, services, parent) {
    // The slider runs from 0.4 to 3.0 in 0.1 steps; with format "%.1f" and unit "x", a value of
    // 1.5 reads as 1.5x.
    addSlider({"Scroll Velocity Multiplier",
               "Controls how fast pages and documents scroll per centimeter of hand travel.", {0.4, 3.0}, 0.1, "%.1f",
               "x"},
              settingsField(appState, &VantoSettings::scrollSpeed));
    addToggle("Natural Scrolling Direction",
              "Matches touchpad natural scrolling, where content tracks finger movement direction.",
              settingsField(appState, &VantoSettings::isNaturalScroll));
    addToggle("Horizontal Scrolling Support", "Enables horizontal panning when moving parallel fingers sideways.",
              settingsField(appState, &VantoSettings::isHorizontalScrollEnabled));
}

}  // namespace vanto
