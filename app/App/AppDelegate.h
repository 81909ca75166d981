#pragma once

#include <memory>

#include <QObject>

namespace vanto {

class AppLifecycleManager;
class GlobalHotkeyMonitor;

/// The application's answers to its lifecycle moments: at launch the tray item and the global
/// Alt+Escape emergency pause; on reopen (a second launch) the main window on the Overview; at
/// termination the camera stopped and held mouse buttons released.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    /// Acts on the given state object; without one, on `AppLifecycleManager::shared()`.
    explicit AppDelegate(AppLifecycleManager* appState = nullptr, QObject* parent = nullptr);
    ~AppDelegate() override;

    /// Sets up the tray item with its popover and installs the global hotkey (when the session
    /// is X11). Does not start tracking and opens no window.
    void applicationDidFinishLaunching();
    /// Brings the main window back on the Overview section; always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    /// Stops capture and releases held mouse buttons before the process ends.
    void applicationWillTerminate();

    /// Installs the global Alt+Escape monitor; false where there is none (not X11).
    bool installEmergencyHotkey();
    /// The hotkey's action: toggles the pause on a later turn of the event loop, unless one of
    /// this application's windows has the keyboard (the popover's and the dashboard's buttons
    /// serve there).
    void handleEmergencyHotkey();

    GlobalHotkeyMonitor* hotkeyMonitor() const { return hotkeyMonitor_.get(); }

private:
    AppLifecycleManager& appState();

    AppLifecycleManager* appState_;
    std::unique_ptr<GlobalHotkeyMonitor> hotkeyMonitor_;
};

}  // namespace vanto
