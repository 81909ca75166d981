#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Input/Platform/InputEventSink.h"
#include "Input/Platform/NativeInputTranslation.h"

typedef struct _XDisplay Display;

namespace vanto {

/// Posts input into an X11 session through XTest. The main display is the RandR primary output
/// (else the first active one); global coordinates have their origin at its top left. Each
/// posting thread gets its own connection, flushed after every event; every button event first
/// moves the pointer to its own location. Keyboard shortcuts are translated by
/// `ShortcutTranslator`, with the window manager's desktop requests where it supports them.
class X11EventSink final : public InputEventSink {
public:
    /// The main display's bounds are asked of the server again after this long (they are read
    /// for every camera frame, and change only when the screens are rearranged).
    static constexpr double kDisplayBoundsRefreshSeconds = 1.0;

    /// Connects to `displayName` (the DISPLAY variable when empty). None, with the reason in
    /// `error`, when there is no display or it lacks XTest.
    static std::shared_ptr<X11EventSink> connect(std::string* error, const std::string& displayName = {});
    ~X11EventSink() override;

    std::string name() const override { return "x11"; }
    void warpCursor(Point location) override;
    bool postMouseEvent(const MouseEvent& event) override;
    bool postScrollWheelEvent(const ScrollWheelEvent& event) override;
    bool canCreateKeyEvent(std::uint16_t keyCode) override;
    void postKeyEvent(const KeyEvent& event) override;
    std::optional<Point> cursorPosition() override;
    Rect mainDisplayBounds() override;
    void releaseAll() override;

    /// What the running window manager supports of the desktop requests.
    DesktopSupport desktopSupport();

    /// Waits until the X server has handled everything posted so far, from every thread.
    void synchronize();

private:
    explicit X11EventSink(std::string displayName);

    Display* connection();
    Point rootPoint(Point global);
    void moveTo(Display* display, Point global);
    void setButton(Display* display, unsigned button, bool down);
    void clickWheel(Display* display, unsigned button, int count);
    void setKey(Display* display, int evdevKey, bool down);
    void apply(Display* display, const std::vector<NativeKeyAction>& actions);
    Rect queryMainDisplayArea(Display* display);
    void switchDesktop(Display* display, int delta);
    void toggleShowingDesktop(Display* display);

    const std::string displayName_;
    std::mutex connectionsMutex_;
    std::unordered_map<std::thread::id, Display*> connections_;

    std::mutex stateMutex_;
    Point origin_;  // root-window position of the main display's top left
    Rect bounds_;
    std::optional<double> boundsReadAt_;
    ShortcutTranslator shortcuts_;
    ClickRunFilter clicks_;
    WheelAccumulator vertical_;
    WheelAccumulator horizontal_;
    WheelAccumulator zoom_;
    std::set<unsigned> buttonsDown_;
    std::set<int> keysDown_;
};

}  // namespace vanto
