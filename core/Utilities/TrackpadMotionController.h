#pragma once

#include <mutex>
#include <optional>

#include "Utilities/Geometry.h"

namespace vanto {

/// Relative (trackpad) cursor motion: the cursor moves by the pointing fingertip's displacement
/// scaled to the screen, whatever the hand's absolute position. Keeps its own cursor position,
/// drops jitter inside a dead zone, damps motion while a pinch approaches and can apply a
/// speed-dependent gain. Every operation holds the controller's lock for its whole run.
class TrackpadMotionController {
public:
    static constexpr double kBaseGain = -1.8;
    static constexpr double kPinchApproachRatio = 0.6;
    static constexpr double kPinchDampingFloorRatio = 0.3;
    static constexpr double kPinchDampingSpan = 0.3;
    static constexpr double kMinimumPinchDamping = 0.12;

    explicit TrackpadMotionController(double deadZoneRadius);

    /// The new cursor position for the fingertip `normalizedPoint` (origin bottom left, not mirrored).
    ScreenPoint update(NormalizedPoint normalizedPoint, double sensitivity, const Rect& screenFrame,
                       bool isAdaptive, double pinchRatio, bool isPinching, bool isDragging);

    /// Re-anchors: the reference becomes `normalizedPoint` and the own position the real cursor's.
    void resetReference(std::optional<NormalizedPoint> normalizedPoint);

    /// Forgets the reference and the own position.
    void reset();

    double deadZoneRadius() const { return deadZoneRadius_; }

private:
    mutable std::mutex lock_;
    std::optional<NormalizedPoint> previousNormalizedPoint_;
    std::optional<ScreenPoint> internalScreenPosition_;
    const double deadZoneRadius_;
};

}  // namespace vanto
