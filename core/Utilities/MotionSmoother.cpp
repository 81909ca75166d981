/*
 * Applies the One Euro filter to each axis: the raw speed is low-pass filtered at dCutoff, its
 * magnitude raises the value cutoff above minCutoff by beta, and the value is filtered at that
 * cutoff. Parameters and memories share one mutex.
 */
#include "Utilities/MotionSmoother.h"

#include <algorithm>
#include <cmath>

namespace vanto {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kMinimumIntervalSeconds = 0.001;

double smoothingFactor(double cutoffHertz, double dt) {
    const double tau = 1.0 / (kTwoPi * cutoffHertz);
    // Example: 1 Hz at dt = 1/30 s gives tau ≈ 0.159 and alpha = 1 / (1 + 4.77) ≈ 0.173; a higher
    // cutoff brings alpha nearer 1 and smooths less.
    return 1.0 / (1.0 + tau / dt);
}

}  // namespace

MotionSmoother::MotionSmoother(double minCutoff, double beta, double dCutoff)
    : minCutoff_(minCutoff), beta_(beta), dCutoff_(dCutoff) {}

double MotionSmoother::filterAxis(double value, double dt, LowPassFilter& valueFilter,
                                  LowPassFilter& speedFilter) const {
    // The speed is measured against the last filtered value, not the last raw sample.
    const double previous = valueFilter.hatXPrev.value_or(value);
    const double speed = speedFilter.filter((value - previous) / dt, smoothingFactor(dCutoff_, dt));
    const double cutoff = minCutoff_ + beta_ * std::abs(speed);
    return valueFilter.filter(value, smoothingFactor(cutoff, dt));
}

ScreenPoint MotionSmoother::filter(ScreenPoint point, double timestamp) {
    std::lock_guard guard(lock_);
    if (!lastTimestamp_) {
        lastTimestamp_ = timestamp;
        xFilter_.hatXPrev = point.x;
        // Only the value filters are seeded, so the first speed passes its speed filter unchanged.
        yFilter_.hatXPrev = point.y;
        return point;
    }
    // The 1 ms floor keeps repeated or backward time stamps from dividing by zero or giving a
    // negative interval.
    const double dt = std::max(timestamp - *lastTimestamp_, kMinimumIntervalSeconds);
    lastTimestamp_ = timestamp;
    const double x = filterAxis(point.x, dt, xFilter_, dxFilter_);
    const double y = filterAxis(point.y, dt, yFilter_, dyFilter_);
    return {x, y};
}

void MotionSmoother::reset() {
    std::lock_guard guard(lock_);
    xFilter_ = {};
    dxFilter_ = {};
    yFilter_ = {};
    dyFilter_ = {};
    lastTimestamp_.reset();
}

double MotionSmoother::minCutoff() const {
    std::lock_guard guard(lock_);
    return minCutoff_;
}
double MotionSmoother::beta() const {
    std::lock_guard guard(lock_);
    return beta_;
}
double MotionSmoother::dCutoff() const {
    std::lock_guard guard(lock_);
    return dCutoff_;
}
void MotionSmoother::setMinCutoff(double hertz) {
    std::lock_guard guard(lock_);
    minCutoff_ = hertz;
}
void MotionSmoother::setBeta(double beta) {
    std::lock_guard guard(lock_);
    beta_ = beta;
}
void MotionSmoother::setDCutoff(double hertz) {
    std::lock_guard guard(lock_);
    dCutoff_ = hertz;
}

}  // namespace vanto
