/*
 * Maps each navigation section to a newly made screen widget and builds the content of the
 * onboarding and calibration sheets. Each one is given the state object, the screen services and
 * the parent widget, which then owns it. The sheets also receive the binding that they clear to
 * close themselves.
 */
#include "App/HostedScreens.h"

#include "Features/Calibration/CalibrationView.h"
#include "Features/Dashboard/DashboardView.h"
#include "Features/Gestures/GestureLibraryView.h"
#include "Features/Onboarding/OnboardingView.h"
#include "Features/Settings/SettingsView.h"

namespace vanto {

QWidget* HostedScreens::detailView(NavigationSection section, AppLifecycleManager& appState, ScreenServices& services,
                                   QWidget* parent) {
    switch (section) {
    case NavigationSection::dashboard: return new DashboardView(appState, services, parent);
    case NavigationSection::gestures: return new GestureLibraryView(appState, services, parent);
    case NavigationSection::settings: return new SettingsView(appState, services, parent);
    }
    // Reached only when section holds a value outside the listed enumerators; such a value falls
    // back to a dashboard screen rather than returning null.
    return new DashboardView(appState, services, parent);
}

QWidget* HostedScreens::onboardingView(AppLifecycleManager& appState, ScreenServices& services,
                                       Binding<bool> isPresented, QWidget* parent) {
    return new OnboardingView(appState, services, std::move(isPresented), parent);
}

QWidget* HostedScreens::calibrationView(AppLifecycleManager& appState, ScreenServices& services,
                                        Binding<bool> isPresented, QWidget* parent) {
    return new CalibrationView(appState, services, std::move(isPresented), parent);
}

}  // namespace vanto
