#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Input/Platform/InputEventSink.h"
#include "Input/Platform/NativeInputTranslation.h"

typedef struct _XDisplay Display;

namespace vanto {

/// Posts input into an X11 session through XTest. The main display is the RandR primary output
/// (else the first active one); global coordinates have their origin at its top left. The sink
/// has one connection, opened with it and closed with it; every post holds the sink's lock for
/// its whole length and flushes, so events reach the server in the order they were posted, from
/// whichever thread (the server keeps order only within a connection). Every button event
/// first moves the pointer to its own location. Keyboard shortcuts are translated by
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
    void warpCursor(ScreenPoint location) override;
    bool postMouseEvent(const MouseEvent& event) override;
    bool postScrollWheelEvent(const ScrollWheelEvent& event) override;
    bool canCreateKeyEvent(std::uint16_t keyCode) override;
    void postKeyEvent(const KeyEvent& event) override;
    std::optional<ScreenPoint> cursorPosition() override;
    Rect mainDisplayBounds() override;
    void releaseAll() override;

    /// What the running window manager supports of the desktop requests.
    DesktopSupport desktopSupport();

    /// Waits until the X server has handled everything posted so far.
    void synchronize();

private:
    explicit X11EventSink(Display* display);

    // Everything below runs with `mutex_` held.
    void moveTo(ScreenPoint global);
    void setButton(unsigned button, bool down);
    void clickWheel(unsigned button, int count);
    void setKey(int evdevKey, bool down);
    void apply(const std::vector<NativeKeyAction>& actions);
    DesktopSupport queryDesktopSupport();
    Rect queryMainDisplayArea();
    void switchDesktop(int delta);
    void toggleShowingDesktop();
    void releaseAllLocked();

    std::mutex mutex_;
    Display* const display_;  // the one connection, used only with `mutex_` held
    Point origin_;            // root-window position of the main display's top left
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
