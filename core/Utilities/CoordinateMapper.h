#pragma once

#include <optional>

#include "Utilities/Geometry.h"

namespace vanto {

/// Maps a joint position in normalized camera coordinates onto the screen: mirrors the picture,
/// maps the active region onto the whole screen frame, scales the motion about the centre by
/// the sensitivity and the overscan, clamps to the frame and holds the previous point inside
/// a small dead zone.
struct CoordinateMapper {
    static constexpr double kMinimumRegionSize = 0.01;

    /// Part of the mirrored, top-left-origin camera image that maps onto the screen (0…1).
    Rect activeRegion{0.15, 0.15, 0.7, 0.7};
    /// Radius of the dead zone as a fraction of the screen frame's width.
    double deadZoneRadius = 0.003;
    /// The mapped motion is multiplied by (1 + 2 × overscanMargin) about the centre.
    double overscanMargin = 0.04;

    /// `normalizedPoint`: origin bottom left, not mirrored. `screenFrame` and the result are
    /// global display coordinates (origin top left).
    ScreenPoint mapToScreen(NormalizedPoint normalizedPoint, std::optional<ScreenPoint> previousPoint,
                            const Rect& screenFrame, double sensitivity) const;
};

}  // namespace vanto
