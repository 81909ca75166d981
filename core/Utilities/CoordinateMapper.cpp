/*
 * Mirrors and flips a joint position into a top-left frame, stretches the active region over the
 * screen frame, scales about the centre by sensitivity and then overscan, clamps, and keeps the
 * previous point when the move falls inside the dead zone.
 */
#include "Utilities/CoordinateMapper.h"

#include <algorithm>
#include <cmath>

namespace vanto {

ScreenPoint CoordinateMapper::mapToScreen(NormalizedPoint normalizedPoint, std::optional<ScreenPoint> previousPoint,
                                          const Rect& screenFrame, double sensitivity) const {
    const double u = 1.0 - normalizedPoint.x;
    const double w = 1.0 - normalizedPoint.y;
    // Default region: u = 0.5 gives (0.5 − 0.15) / 0.7 = 0.5; the size floor stops a zero-size
    // region from dividing by zero.
    double vx = (u - activeRegion.minX()) / std::max(activeRegion.width, kMinimumRegionSize);
    double vy = (w - activeRegion.minY()) / std::max(activeRegion.height, kMinimumRegionSize);
    const double overscanGain = 2.0 * overscanMargin + 1.0;
    vx = (vx - 0.5) * sensitivity + 0.5;
    vy = (vy - 0.5) * sensitivity + 0.5;
    vx = (vx - 0.5) * overscanGain + 0.5;
    vy = (vy - 0.5) * overscanGain + 0.5;
    vx = std::clamp(vx, 0.0, 1.0);
    vy = std::clamp(vy, 0.0, 1.0);
    const ScreenPoint mapped{screenFrame.minX() + screenFrame.width * vx, screenFrame.minY() + screenFrame.height * vy};
    if (previousPoint) {
        const double distance = std::hypot(mapped.x - previousPoint->x, mapped.y - previousPoint->y);
        if (distance < screenFrame.width * deadZoneRadius) return *previousPoint;
    }
    return mapped;
}

}  // namespace vanto
