#include "App/HostedScreens.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Features/Common/Fonts.h"
#include "Features/Dashboard/DashboardView.h"
#include "Features/Settings/SettingsView.h"

namespace vanto {

namespace {

/// The pane of a screen that is not part of this build yet: its title on a white page. It
/// carries the name of the screen that will stand in its place.
QWidget* emptyPane(const char* screenName, const QString& title, QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setObjectName(screenName);
    pane->setAttribute(Qt::WA_StyledBackground);
    pane->setStyleSheet("QWidget#" + QString(screenName) + " { background: white; }");
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(28, 28, 28, 28);
    auto* label = new QLabel(title, pane);
    label->setObjectName("PaneTitle");
    label->setFont(Fonts::system(20, QFont::DemiBold));
    label->setStyleSheet("color: #171717;");
    layout->addWidget(label);
    layout->addStretch();
    return pane;
}

}  // namespace

QWidget* HostedScreens::detailView(NavigationSection section, AppLifecycleManager& appState, ScreenServices& services,
                                   QWidget* parent) {
    switch (section) {
    case NavigationSection::dashboard: return new DashboardView(appState, services, parent);
    case NavigationSection::gestures: return emptyPane("GestureLibraryView", "Gestures", parent);
    case NavigationSection::settings: return new SettingsView(appState, services, parent);
    }
    return new DashboardView(appState, services, parent);
}

QWidget* HostedScreens::onboardingView(AppLifecycleManager&, ScreenServices&, Binding<bool>, QWidget* parent) {
    return emptyPane("OnboardingView", "Onboarding", parent);
}

QWidget* HostedScreens::calibrationView(AppLifecycleManager&, ScreenServices&, Binding<bool>, QWidget* parent) {
    return emptyPane("CalibrationView", "Calibration", parent);
}

}  // namespace vanto
