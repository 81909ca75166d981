#pragma once

#include <QWidget>

#include "App/NavigationSection.h"
#include "Features/Common/Binding.h"

namespace vanto {

class AppLifecycleManager;
class ScreenServices;

/// The screens the main window hosts. Each section's screen is made anew when its section is
/// chosen and discarded when it is left; the sheets' content is made when the sheet opens and
/// closes the sheet by clearing its binding.
struct HostedScreens {
    static QWidget* detailView(NavigationSection section, AppLifecycleManager& appState, ScreenServices& services,
                               QWidget* parent);
    static QWidget* onboardingView(AppLifecycleManager& appState, ScreenServices& services, Binding<bool> isPresented,
                                   QWidget* parent);
    static QWidget* calibrationView(AppLifecycleManager& appState, ScreenServices& services,
                                    Binding<bool> isPresented, QWidget* parent);
};

}  // namespace vanto
