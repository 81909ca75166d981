/*
 * Holds the pinch latch and the time of the last allowed swipe behind one mutex, so calls from
 * different threads never interleave inside an operation.
 */
#include "Gestures/GestureConflictResolver.h"

namespace vanto {

bool GestureConflictResolver::resolvePinch(double distance, double baseThreshold) {
    std::lock_guard guard(lock_);
    if (isPinchLocked_) {
        // Example: a base of 0.32 releases only above 0.432, and a distance between the two keeps
        // the latch.
        if (distance > kPinchReleaseFactor * baseThreshold) {
            isPinchLocked_ = false;
            return false;
        }
        return true;
    }
    if (distance <= baseThreshold) {
        isPinchLocked_ = true;
        return true;
    }
    return false;
}

bool GestureConflictResolver::canExecuteSwipe(double timestamp, int cooldownMs) {
    std::lock_guard guard(lock_);
    // timestamp is in seconds, so a cooldown of 350 ms needs 0.35 s since the last allowed swipe.
    // A refused call records nothing, so refusals never extend the wait.
    if (static_cast<double>(cooldownMs) / 1000.0 <= timestamp - lastSwipeTimestamp_) {
        lastSwipeTimestamp_ = timestamp;
        return true;
    }
    return false;
}

void GestureConflictResolver::reset() {
    std::lock_guard guard(lock_);
    isPinchLocked_ = false;
    lastSwipeTimestamp_ = 0;
}

bool GestureConflictResolver::isPinchLocked() const {
    std::lock_guard guard(lock_);
    return isPinchLocked_;
}

double GestureConflictResolver::lastSwipeTimestamp() const {
    std::lock_guard guard(lock_);
    return lastSwipeTimestamp_;
}

}  // namespace vanto
