#include "App/AppDelegate.h"

#include <QGuiApplication>
#include <QTimer>

#include "App/AppLifecycleManager.h"
#include "MenuBar/MenuBarController.h"
#include "Platform/GlobalHotkeyMonitor.h"
#include "Platform/X11Session.h"

namespace vanto {

AppDelegate::AppDelegate(AppLifecycleManager* appState, QObject* parent) : QObject(parent), appState_(appState) {}
AppDelegate::~AppDelegate() = default;

AppLifecycleManager& AppDelegate::appState() { return appState_ ? *appState_ : AppLifecycleManager::shared(); }

void AppDelegate::applicationDidFinishLaunching() {
    AppLifecycleManager& appState = this->appState();
    MenuBarController& menuBar = MenuBarController::shared();
    menuBar.setupStatusItem(
        appState, [&appState] { appState.openDashboard(); },
        [&appState] {
            appState.openDashboard();
            appState.setCalibrating(true);
        });
    // Without an X11 session (or XInput 2) there is no global hotkey; launching goes on.
    installEmergencyHotkey();
}

bool AppDelegate::installEmergencyHotkey() {
    // Only an X11 session shows other applications' keys; an X server beside Wayland does not.
    if (!x11::isAvailable()) return false;
    hotkeyMonitor_ = GlobalHotkeyMonitor::install([this] { handleEmergencyHotkey(); }, this);
    return hotkeyMonitor_ != nullptr;
}

void AppDelegate::handleEmergencyHotkey() {
    if (QGuiApplication::focusWindow() != nullptr) return;
    QTimer::singleShot(0, this, [this] { appState().togglePause(); });
}

bool AppDelegate::applicationShouldHandleReopen(bool) {
    appState().openDashboard();
    return true;
}

void AppDelegate::applicationWillTerminate() { appState().prepareForTermination(); }

}  // namespace vanto
