/*
 * Keeps a time-ordered vector of hand samples, trimmed to the maximum window on each add, and
 * derives a joint's displacement and mean velocity between the first sample inside a requested
 * window and the newest sample. Both queries share spanLocked, which expects the caller to hold
 * the lock already. resetBaseline trims the vector to the newest sample, so later spans start from
 * there.
 */
#include "Gestures/GestureHistory.h"

#include <algorithm>

namespace vanto {

GestureHistory::GestureHistory(double maxWindowSeconds) : maxWindowSeconds_(maxWindowSeconds) {}

void GestureHistory::add(const HandSkeleton& skeleton, double timestamp) {
    std::lock_guard guard(lock_);
    samples_.push_back(Sample{skeleton, timestamp});
    const double cutoff = timestamp - maxWindowSeconds_;
    // The cutoff is taken from the new sample's own time stamp: with a 0.5 s window and a sample
    // added at 10.3, the cutoff is 9.8, so a sample at 9.8 stays and one at 9.79 goes.
    std::erase_if(samples_, [cutoff](const Sample& sample) { return sample.timestamp < cutoff; });
}

// Takes no lock of its own: displacement and velocity hold lock_ before calling it.
std::optional<GestureHistory::Span> GestureHistory::spanLocked(HandJointName joint, double windowSeconds) const {
    if (samples_.size() < 2) return std::nullopt;
    const Sample& newest = samples_.back();
    const HandJoint* to = newest.skeleton.joints.find(joint);
    if (to == nullptr) return std::nullopt;
    // Only the first sample inside the window counts; the newest one always qualifies.
    const double start = newest.timestamp - windowSeconds;
    const auto first = std::find_if(samples_.begin(), samples_.end(),
                                    [start](const Sample& sample) { return sample.timestamp >= start; });
    const HandJoint* from = first->skeleton.joints.find(joint);
    if (from == nullptr) return std::nullopt;
    // Example: the joint at (0.40, 0.50) at t = 1.00 and at (0.46, 0.50) in the newest sample at t
    // = 1.20 gives displacement (0.06, 0) over 0.2 s.
    return Span{{to->x - from->x, to->y - from->y}, newest.timestamp - first->timestamp};
}

std::optional<Point> GestureHistory::displacement(HandJointName joint, double windowSeconds) const {
    std::lock_guard guard(lock_);
    const auto span = spanLocked(joint, windowSeconds);
    if (!span) return std::nullopt;
    return span->displacement;
}

std::optional<Point> GestureHistory::velocity(HandJointName joint, double windowSeconds) const {
    std::lock_guard guard(lock_);
    const auto span = spanLocked(joint, windowSeconds);
    // The interval test also covers a zero interval, when the first sample in the window is the
    // newest one, so the division never uses zero. From the example above, velocity is (0.3, 0)
    // per second.
    if (!span || span->elapsedSeconds <= kMinimumVelocityIntervalSeconds) return std::nullopt;
    return Point{span->displacement.x / span->elapsedSeconds, span->displacement.y / span->elapsedSeconds};
}

void GestureHistory::resetBaseline(double /*timestamp*/) {
    std::lock_guard guard(lock_);
    if (samples_.size() > 1) samples_.erase(samples_.begin(), samples_.end() - 1);
}

void GestureHistory::clear() {
    std::lock_guard guard(lock_);
    samples_.clear();
}

std::vector<GestureHistory::Sample> GestureHistory::samples() const {
    std::lock_guard guard(lock_);
    return samples_;
}

}  // namespace vanto
