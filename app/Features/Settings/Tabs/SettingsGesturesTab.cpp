/*
 * Builds the Gestures tab from five sliders and a toggle. The three timing fields are whole
 * milliseconds. They go through millisecondsField, which shows them as doubles and truncates each
 * write back to an integer. The pinch ratio and swipe speed bind directly as doubles. All the
 * millisecond ranges and steps are whole numbers: steps of 25, 20 and 50.
 */
#include "Features/Settings/Tabs/SettingsGesturesTab.h"

#include "Features/Settings/Components/SettingsFieldBindings.h"

namespace vanto {

SettingsGesturesTab::SettingsGesturesTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent)
    : SettingsTab(appState, services, parent) {
    addSlider({"Pinch Sensitivity Ratio",
               "Scale-invariant ratio between fingertip contact and rigid palm length (0.32 recommended).",
               {0.18, 0.48}, 0.01, "%.2f", ""},
              settingsField(appState, &VantoSettings::pinchThreshold));
    // "%.0f" prints no decimals, matching the integer the field stores.
    addSlider({"Drag Delay Threshold", "Duration to hold a pinch before converting a click into a drag operation.",
               {150, 500}, 25, "%.0f", " ms"},
              millisecondsField(appState, &VantoSettings::dragDelayMs));
    addSlider({"Double Click Window", "Maximum interval between two pinches to register a double click.", {200, 600},
               20, "%.0f", " ms"},
              millisecondsField(appState, &VantoSettings::doubleClickWindowMs));
    addSlider({"Swipe Velocity Threshold",
               "How fast the open palm must travel to trigger Spaces and Mission Control (lower = easier). 1.0 "
               "means one camera-width per second.",
               {0.5, 2.5}, 0.1, "%.1f", " \u00D7/s"},
              settingsField(appState, &VantoSettings::swipeVelocityThreshold));
    addSlider({"Swipe Cooldown Interval", "Cooldown lock preventing accidental consecutive space shifts.",
               {300, 1200}, 50, "%.0f", " ms"},
              millisecondsField(appState, &VantoSettings::swipeCooldownMs));
    addToggle("Native App Switcher", "Triggers the desktop's Alt+Tab instead of Vanto's floating dock overlay.",
              settingsField(appState, &VantoSettings::useNativeAppSwitcher));
}

}  // namespace vanto
