#pragma once

#include <cstdint>
#include <optional>

#include "Utilities/Geometry.h"

namespace vanto {

/// Turns the two-finger scroll motion of one frame into one pixel scroll-wheel event.
class ScrollController {
public:
    static constexpr double kPixelsPerUnit = 1200.0;

    static ScrollController& shared();

    /// `deltaY` and `deltaX` are the hand's motion in normalized camera units (y upwards).
    /// Posts nothing when both wheel values truncate to zero.
    void scroll(double deltaY, double deltaX, bool isNatural, double speedMultiplier);

private:
    ScrollController() = default;
};

/// `value` truncated toward zero into a 32-bit signed wheel value; a value that is not
/// finite gives 0 and one outside the range is clamped to it.
std::int32_t truncatedWheelValue(double value);

}  // namespace vanto
