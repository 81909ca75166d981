#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Input/Platform/InputEvents.h"
#include "Utilities/Geometry.h"

namespace vanto {

/// Where every synthesized input event goes: the one narrow interface between the input
/// controllers and the desktop. Implementations: `X11EventSink` (XTest), `UInputEventSink`
/// (/dev/uinput) and `RecordingEventSink` (tests). All members may be called from any thread.
class InputEventSink {
public:
    virtual ~InputEventSink() = default;

    /// A short name of the back end ("x11", "uinput", "recording", "none").
    virtual std::string name() const = 0;

    /// Moves the cursor to `location` at once (a warp, no event of its own).
    virtual void warpCursor(ScreenPoint location) = 0;

    /// Posts one mouse event; false when the event could not be created (nothing was posted).
    virtual bool postMouseEvent(const MouseEvent& event) = 0;

    /// Posts one scroll-wheel event; false when it could not be created.
    virtual bool postScrollWheelEvent(const ScrollWheelEvent& event) = 0;

    /// Whether a keyboard event for `keyCode` can be created.
    virtual bool canCreateKeyEvent(std::uint16_t keyCode) = 0;

    /// Posts one keyboard event (key down, key up or flags changed).
    virtual void postKeyEvent(const KeyEvent& event) = 0;

    /// The cursor position in global display coordinates; none when it cannot be read.
    virtual std::optional<ScreenPoint> cursorPosition() = 0;

    /// The bounds of the main display in global display coordinates (origin 0, 0).
    virtual Rect mainDisplayBounds() = 0;

    /// Pauses the calling sequence for `seconds`: a sleep on the caller's thread.
    virtual void pause(double seconds);

    /// Releases every button and key that this sink has pressed and not released yet.
    virtual void releaseAll() = 0;
};

/// The sink that every controller posts through, opened on first use by openSystemInputEventSink().
std::shared_ptr<InputEventSink> currentInputEventSink();

/// Opens the session's back end: X11 when a display with XTest is reachable, else the uinput
/// device at `uinputPath`; in a Wayland session (WAYLAND_DISPLAY set) uinput is tried first,
/// because XTest there reaches only the X11 applications. When neither opens, a sink that posts
/// nothing. `report` names the back end chosen, or why none could be opened.
std::shared_ptr<InputEventSink> openSystemInputEventSink(std::string& report,
                                                         const std::string& uinputPath = "/dev/uinput");

/// Makes `sink` the one every controller uses from now on; returns the previous one (none
/// when no sink had been chosen yet). Passing none chooses again on next use.
std::shared_ptr<InputEventSink> installInputEventSink(std::shared_ptr<InputEventSink> sink);

/// Why the system back end is what it is (for diagnostics): the chosen back end, or the
/// reasons why none could be opened. Empty before the first choice.
std::string inputBackendReport();

/// Installs a sink for the lifetime of the object and puts the previous one back after.
class ScopedInputEventSink {
public:
    explicit ScopedInputEventSink(std::shared_ptr<InputEventSink> sink)
        : previous_(installInputEventSink(std::move(sink))) {}
    ~ScopedInputEventSink() { installInputEventSink(std::move(previous_)); }
    ScopedInputEventSink(const ScopedInputEventSink&) = delete;
    ScopedInputEventSink& operator=(const ScopedInputEventSink&) = delete;

private:
    std::shared_ptr<InputEventSink> previous_;
};

/// A sink that posts nothing: used when no input back end can be opened, so events go
/// unnoticed as they would without the permission to post them.
class NullEventSink final : public InputEventSink {
public:
    static constexpr Rect kFallbackDisplayBounds{0, 0, 1440, 900};

    std::string name() const override { return "none"; }
    void warpCursor(ScreenPoint) override {}
    bool postMouseEvent(const MouseEvent&) override { return true; }
    bool postScrollWheelEvent(const ScrollWheelEvent&) override { return true; }
    bool canCreateKeyEvent(std::uint16_t) override { return true; }
    void postKeyEvent(const KeyEvent&) override {}
    std::optional<ScreenPoint> cursorPosition() override { return std::nullopt; }
    Rect mainDisplayBounds() override { return kFallbackDisplayBounds; }
    void releaseAll() override {}
};

}  // namespace vanto
