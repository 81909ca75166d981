#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "Utilities/Geometry.h"
#include "Vision/HandLandmark.h"

namespace vanto {

/// The hand skeletons of the last `maxWindowSeconds`, so that recognisers can ask how far and how fast a joint
/// moved over a short window. Every operation holds the object's own lock for its whole body and never calls out.
class GestureHistory {
public:
    struct Sample {
        HandSkeleton skeleton;
        double timestamp = 0;  ///< seconds of system uptime
    };

    explicit GestureHistory(double maxWindowSeconds);

    /// Appends a sample and drops every sample older than `maxWindowSeconds` behind it (one exactly at the
    /// cutoff stays).
    void add(const HandSkeleton& skeleton, double timestamp);

    /// The joint's movement (x, y in normalized image units) from the first sample inside the window to the
    /// newest one; none with fewer than two samples or when either of those two samples lacks the joint.
    std::optional<Point> displacement(HandJointName joint, double windowSeconds) const;
    /// The joint's mean velocity over the window, per second; none as for `displacement`, and none when the
    /// two samples are 0.01 s apart or less.
    std::optional<Point> velocity(HandJointName joint, double windowSeconds) const;

    /// Keeps only the newest sample, so later motion is measured from there. The time stamp is not used.
    void resetBaseline(double timestamp);
    void clear();

    double maxWindowSeconds() const { return maxWindowSeconds_; }
    std::vector<Sample> samples() const;

    static constexpr double kMinimumVelocityIntervalSeconds = 0.01;

private:
    struct Span {
        Point displacement;
        double elapsedSeconds = 0;
    };
    std::optional<Span> spanLocked(HandJointName joint, double windowSeconds) const;

    const double maxWindowSeconds_;
    mutable std::mutex lock_;
    std::vector<Sample> samples_;
};

}  // namespace vanto
