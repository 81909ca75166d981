#pragma once

#include <functional>
#include <memory>
#include <set>

#include <QObject>

class QSocketNotifier;
typedef struct _XDisplay Display;

namespace vanto {

/// Watches the whole X session's key presses for Alt+Escape without taking them from the
/// application that has the keyboard (XInput2 raw key events on the root window, on a
/// connection of its own). Any other modifiers may be held too; auto-repeated presses count.
/// The handler runs on the main thread, for every matching press, whichever window has the focus.
class GlobalHotkeyMonitor : public QObject {
    Q_OBJECT
public:
    /// Starts watching; null when there is no X11 display with XInput 2.
    static std::unique_ptr<GlobalHotkeyMonitor> install(std::function<void()> handler, QObject* parent = nullptr);
    ~GlobalHotkeyMonitor() override;

    /// Handles the events already received (tests wait on this).
    void processPendingEvents();

private:
    GlobalHotkeyMonitor(Display* display, int extensionOpcode, std::function<void()> handler, QObject* parent);
    void readModifierKeys();

    Display* display_;
    int extensionOpcode_;
    std::function<void()> handler_;
    QSocketNotifier* notifier_ = nullptr;
    std::set<int> altKeycodes_;
    std::set<int> altKeysDown_;
    int escapeKeycode_ = 0;
};

}  // namespace vanto
