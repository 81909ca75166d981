/*
 * Turns one frame's pinch scale change into a single Control-flagged, continuous pixel
 * scroll-wheel event at an anchor point, posted through the current input event sink and counted
 * in diagnostics only when posting succeeds.
 */
#include "Input/ZoomController.h"

#include "Input/CursorController.h"
#include "Input/Platform/InputEventSink.h"
#include "Input/ScrollController.h"
#include "Utilities/DiagnosticsLogger.h"

namespace vanto {

ZoomController& ZoomController::shared() {
    static ZoomController instance;
    return instance;
}

void ZoomController::zoom(double scaleDelta, std::optional<ScreenPoint> anchor, double speedMultiplier) {
    // Example: a delta of 0.01 at speed 1 gives 8 units; a delta below 1/800 at that speed
    // truncates to 0.
    const std::int32_t units = truncatedWheelValue(scaleDelta * speedMultiplier * kUnitsPerScaleDelta);
    if (units == 0) return;

    ScrollWheelEvent event;
    event.units = ScrollUnit::pixel;
    event.wheelCount = 1;
    event.wheel1 = units;
    event.location = anchor ? *anchor : CursorController::shared().currentQuartzCursorPosition();
    event.flags = event_flags::kControl;
    event.isContinuous = true;
    if (currentInputEventSink()->postScrollWheelEvent(event)) DiagnosticsLogger::shared().recordEvent();
}

}  // namespace vanto
