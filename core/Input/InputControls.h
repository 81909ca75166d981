#pragma once

#include <functional>

#include "Utilities/Geometry.h"

namespace vanto {

/// What the tracking session and the frame path need of the input side besides recognition:
/// the display the hand steers, the release of held buttons, the end of input at quit and the
/// application switcher's request. `shared()` is the process's input controllers.
class InputControls {
public:
    virtual ~InputControls() = default;

    /// The input controllers of the process (cursor, mouse-event and system-action controllers).
    static InputControls& shared();

    /// The main display's bounds in global coordinates (top-left origin).
    virtual Rect primaryDisplayFrame() = 0;
    /// Releases a held mouse button; any thread.
    virtual void releaseHeldButtons() = 0;
    /// At quit: lets queued click and shortcut sequences finish (waiting at most `seconds` for
    /// each), then releases every button and key still held.
    virtual void finishInputEvents(double seconds) = 0;
    /// Installs the one callback of a swipe whose action toggles the application switcher (none:
    /// no callback); it runs on the engine's thread.
    virtual void setAppSwitcherHandler(std::function<void()> handler) = 0;
};

}  // namespace vanto
