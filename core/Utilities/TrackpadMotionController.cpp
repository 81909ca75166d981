/*
 * Turns successive normalized fingertip positions into relative cursor positions. update keeps its
 * own position in internalScreenPosition_, seeded once from the real cursor, and keeps the last
 * fingertip position in previousNormalizedPoint_. Each update scales the displacement from that
 * reference after a dead-zone check, damps it near a pinch, applies the optional adaptive gain and
 * clamps the result to the screen. resetReference re-anchors on the real cursor, while reset
 * clears both, so the next update seeds again.
 */
#include "Utilities/TrackpadMotionController.h"

#include <algorithm>
#include <cmath>

#include "Input/CursorController.h"
#include "Utilities/CursorAcceleration.h"

namespace vanto {

namespace {

ScreenPoint clampedToFrame(ScreenPoint point, const Rect& frame) {
    // The last pixel is maxX - 1: a frame spanning 0 to 1920 clamps x to [0, 1919]. The max keeps
    // the range valid for an empty frame.
    return {std::clamp(point.x, frame.minX(), std::max(frame.minX(), frame.maxX() - 1)),
            std::clamp(point.y, frame.minY(), std::max(frame.minY(), frame.maxY() - 1))};
}

}  // namespace

TrackpadMotionController::TrackpadMotionController(double deadZoneRadius) : deadZoneRadius_(deadZoneRadius) {}

ScreenPoint TrackpadMotionController::update(NormalizedPoint normalizedPoint, double sensitivity,
                                             const Rect& screenFrame, bool isAdaptive, double pinchRatio,
                                             bool isPinching, bool isDragging) {
    std::lock_guard guard(lock_);
    // The real cursor is read only to start the own position, not on every frame.
    ScreenPoint current;
    if (internalScreenPosition_) {
        current = *internalScreenPosition_;
    } else {
        ScreenPoint cursor = CursorController::shared().currentQuartzCursorPosition();
        // A reading at or below (1, 1) is replaced by the frame's centre.
        if (cursor.x <= 1 && cursor.y <= 1) cursor = {screenFrame.midX(), screenFrame.midY()};
        current = clampedToFrame(cursor, screenFrame);
    }

    // While pinching without a drag, the reference follows the finger but the cursor holds still,
    // so the finger's travel during the pinch is never applied later.
    if (isPinching && !isDragging) {
        previousNormalizedPoint_ = normalizedPoint;
        return current;
    }
    // The first usable update only sets the reference and adopts the current position; it does not
    // move the cursor.
    if (!previousNormalizedPoint_) {
        previousNormalizedPoint_ = normalizedPoint;
        internalScreenPosition_ = current;
        return current;
    }
    const Point displacement{normalizedPoint.x - previousNormalizedPoint_->x,
                             normalizedPoint.y - previousNormalizedPoint_->y};
    // The reference moves even inside the dead zone, so slow drift below the radius never adds up
    // to a jump.
    previousNormalizedPoint_ = normalizedPoint;
    if (std::hypot(displacement.x, displacement.y) < deadZoneRadius_) return current;

    // With width 1920, displacement 0.01 and sensitivity 1, dx = 1920 × 0.01 × 1 × -1.8 = -34.56
    // px.
    double dx = screenFrame.width * displacement.x * sensitivity * kBaseGain;
    double dy = screenFrame.height * displacement.y * sensitivity * kBaseGain;
    if (pinchRatio < kPinchApproachRatio && !isDragging) {
        // A pinch ratio of 0.45 gives (0.45 - 0.3) / 0.3 = 0.5; at 0.3 or below the floor of 0.12
        // applies. At the 0.6 threshold the factor reaches 1, so the damping has no step.
        const double damping =
            std::max((pinchRatio - kPinchDampingFloorRatio) / kPinchDampingSpan, kMinimumPinchDamping);
        dx *= damping;
        dy *= damping;
    }
    if (isAdaptive) {
        // The gain is picked from the length of the step in pixels, after damping.
        const double gain = cursor_acceleration::adaptiveGain(std::hypot(dx, dy));
        dx *= gain;
        dy *= gain;
    }
    const ScreenPoint next = clampedToFrame({current.x + dx, current.y + dy}, screenFrame);
    internalScreenPosition_ = next;
    return next;
}

void TrackpadMotionController::resetReference(std::optional<NormalizedPoint> normalizedPoint) {
    std::lock_guard guard(lock_);
    previousNormalizedPoint_ = normalizedPoint;
    // This position is stored unclamped; the next update clamps only its result.
    internalScreenPosition_ = CursorController::shared().currentQuartzCursorPosition();
}

void TrackpadMotionController::reset() {
    std::lock_guard guard(lock_);
    previousNormalizedPoint_.reset();
    internalScreenPosition_.reset();
}

}  // namespace vanto
