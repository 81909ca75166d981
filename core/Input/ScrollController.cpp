/*
 * Converts one frame's hand motion into a single pixel-unit scroll-wheel event on the current
 * input sink, with each wheel value truncated and clamped into 32-bit range.
 */
#include "Input/ScrollController.h"

#include <cmath>
#include <limits>

#include "Input/Platform/InputEventSink.h"
#include "Utilities/DiagnosticsLogger.h"

namespace vanto {

std::int32_t truncatedWheelValue(double value) {
    if (!std::isfinite(value)) return 0;
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    if (value <= kMin) return std::numeric_limits<std::int32_t>::min();
    if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(value));
}

ScrollController& ScrollController::shared() {
    static ScrollController instance;
    return instance;
}

void ScrollController::scroll(double deltaY, double deltaX, bool isNatural, double speedMultiplier) {
    const double direction = isNatural ? -1.0 : 1.0;
    // For example, deltaY 0.01 at speed 2 without natural scrolling gives 0.01 × 2 × 1200 = 24
    // pixels, and natural scrolling flips it to -24. The horizontal axis uses the opposite sign
    // for the same deltaX.
    const std::int32_t vertical = truncatedWheelValue(direction * (deltaY * speedMultiplier) * kPixelsPerUnit);
    const std::int32_t horizontal = truncatedWheelValue(direction * (speedMultiplier * deltaX) * -kPixelsPerUnit);
    if (vertical == 0 && horizontal == 0) return;

    ScrollWheelEvent event;
    event.units = ScrollUnit::pixel;
    event.wheelCount = 2;
    event.wheel1 = vertical;
    event.wheel2 = horizontal;
    event.wheel3 = 0;
    event.isContinuous = true;
    // Recorded as a diagnostic event only when the sink reports that it posted the event.
    if (currentInputEventSink()->postScrollWheelEvent(event)) DiagnosticsLogger::shared().recordEvent();
}

}  // namespace vanto
