#pragma once

#include <optional>

#include "Utilities/Geometry.h"

namespace vanto {

/// Turns the change of the thumb–middle pinch of one frame into one Control-modified
/// pixel scroll-wheel event at an anchor point.
class ZoomController {
public:
    static constexpr double kUnitsPerScaleDelta = 800.0;

    static ZoomController& shared();

    /// `anchor` in global display coordinates; the cursor position when absent. Posts nothing
    /// when the units truncate to zero.
    void zoom(double scaleDelta, std::optional<ScreenPoint> anchor, double speedMultiplier);

private:
    ZoomController() = default;
};

}  // namespace vanto
