#pragma once

#include <mutex>
#include <optional>

#include "Utilities/Geometry.h"

namespace vanto {

/// Moves the real cursor, reports where it is and gives the main display's frame, which is the
/// screen area all pointer mapping targets. Coordinates are global display coordinates in
/// points, origin at the top left of the main display.
class CursorController {
public:
    static CursorController& shared();

    /// Warps the cursor to `point` and posts a mouse-moved event there (one dispatched event).
    void moveCursor(ScreenPoint point);

    /// Where the cursor is. When the system cannot tell, the last position the engine posted,
    /// or the main display's centre when it has posted none.
    ScreenPoint currentQuartzCursorPosition();

    /// The bounds of the main display.
    Rect primaryDisplayFrame();

    /// The last point given to moveCursor(); none before the first.
    std::optional<ScreenPoint> lastDispatchedPoint() const;

    /// Notes a position the engine put the cursor at (warps of clicks and drags included).
    void noteEnginePosition(ScreenPoint point);

    /// Forgets the dispatched and noted positions (tests only).
    void resetForTesting();

private:
    CursorController() = default;

    mutable std::mutex lock_;
    std::optional<ScreenPoint> lastDispatchedPoint_;
    std::optional<ScreenPoint> lastEnginePosition_;
};

}  // namespace vanto
