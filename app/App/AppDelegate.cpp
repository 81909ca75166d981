#include "App/AppDelegate.h"

#include <QGuiApplication>
#include <QTimer>

#include "App/AppLifecycleManager.h"
#include "MenuBar/MenuBarController.h"
#include "Platform/GlobalHotkeyMonitor.h"

namespace vanto {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    AppLifecycleManager& appState = AppLifecycleManager::shared();
    MenuBarController& menuBar = MenuBarController::shared();
    menuBar.setupStatusItem(
        appState, [&appState] { appState.openDashboard(); },
        [&appState] {
            appState.openDashboard();
            appState.setCalibrating(true);
        });
    // Without an X11 session (or XInput 2) there is no global hotkey; launching goes on.
    hotkeyMonitor_ = GlobalHotkeyMonitor::install(&AppDelegate::handleEmergencyHotkey, this);
}

void AppDelegate::handleEmergencyHotkey() {
    if (QGuiApplication::focusWindow() != nullptr) return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { AppLifecycleManager::shared().togglePause(); });
}

bool AppDelegate::applicationShouldHandleReopen(bool) {
    AppLifecycleManager::shared().openDashboard();
    return true;
}

void AppDelegate::applicationWillTerminate() { AppLifecycleManager::shared().prepareForTermination(); }

}  // namespace vanto
