#pragma once

#include <mutex>

namespace vanto {

/// The memory that settles conflicts between frames: the pinch latch (hysteresis) and the time of the last
/// swipe that passed the cooldown. Every operation holds the object's own lock for its whole body.
class GestureConflictResolver {
public:
    /// A latched pinch lets go only above this multiple of the base threshold.
    static constexpr double kPinchReleaseFactor = 1.35;

    /// Latched: stays latched until `distance` exceeds 1.35 × base. Open: latches at `distance` ≤ base.
    /// Returns whether the pinch is held.
    bool resolvePinch(double distance, double baseThreshold);
    /// Allowed when `cooldownMs` has passed since the last allowed swipe; an allowed call records `timestamp`.
    bool canExecuteSwipe(double timestamp, int cooldownMs);
    /// Opens the latch and forgets the last swipe.
    void reset();

    bool isPinchLocked() const;
    double lastSwipeTimestamp() const;

private:
    mutable std::mutex lock_;
    double lastSwipeTimestamp_ = 0;
    bool isPinchLocked_ = false;
};

}  // namespace vanto
