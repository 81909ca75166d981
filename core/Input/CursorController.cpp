/*
 * Posts cursor moves through the current input sink. It keeps the last dispatched point and the
 * last noted engine position under one lock, and the noted position is the fallback when the sink
 * cannot read the cursor.
 */
#include "Input/CursorController.h"

#include "Input/Platform/InputEventSink.h"
#include "Utilities/DiagnosticsLogger.h"

namespace vanto {

CursorController& CursorController::shared() {
    static CursorController instance;
    return instance;
}

void CursorController::moveCursor(ScreenPoint point) {
    {
        std::lock_guard guard(lock_);
        // The lock is released before the sink is called, so posting never blocks readers of these
        // fields.
        lastDispatchedPoint_ = point;
        lastEnginePosition_ = point;
    }
    auto sink = currentInputEventSink();
    sink->warpCursor(point);
    // Only a mouse-moved event that the sink accepted counts in the diagnostics; the warp alone is
    // not counted.
    if (sink->postMouseEvent({MouseEventType::mouseMoved, point, MouseButton::left, 0})) {
        DiagnosticsLogger::shared().recordEvent();
    }
}

ScreenPoint CursorController::currentQuartzCursorPosition() {
    auto sink = currentInputEventSink();
    // The fallbacks come in order: the sink's reading, then the last noted engine position, then
    // the main display's centre.
    if (auto position = sink->cursorPosition()) return *position;
    {
        std::lock_guard guard(lock_);
        if (lastEnginePosition_) return *lastEnginePosition_;
    }
    const Rect bounds = sink->mainDisplayBounds();
    return {bounds.midX(), bounds.midY()};
}

Rect CursorController::primaryDisplayFrame() { return currentInputEventSink()->mainDisplayBounds(); }

std::optional<ScreenPoint> CursorController::lastDispatchedPoint() const {
    std::lock_guard guard(lock_);
    return lastDispatchedPoint_;
}

void CursorController::noteEnginePosition(ScreenPoint point) {
    std::lock_guard guard(lock_);
    lastEnginePosition_ = point;
}

void CursorController::resetForTesting() {
    std::lock_guard guard(lock_);
    lastDispatchedPoint_.reset();
    lastEnginePosition_.reset();
}

}  // namespace vanto
