#pragma once

#include <mutex>
#include <optional>

#include "Utilities/Geometry.h"

namespace vanto {

/// One Euro filter of screen points: a first-order low-pass filter per axis whose cutoff rises
/// with the speed of motion. Filtering and resetting hold the smoother's lock for their whole
/// run, so a reset from another thread lands between two samples.
class MotionSmoother {
public:
    MotionSmoother(double minCutoff, double beta, double dCutoff);

    /// Smooths `point` taken at `timestamp` seconds. The first sample after creation or a
    /// reset passes through unchanged.
    ScreenPoint filter(ScreenPoint point, double timestamp);

    /// Empties the memories; keeps the parameters. Callable from any thread.
    void reset();

    double minCutoff() const;
    double beta() const;
    double dCutoff() const;
    void setMinCutoff(double hertz);
    void setBeta(double beta);
    void setDCutoff(double hertz);

private:
    struct LowPassFilter {
        std::optional<double> hatXPrev;
        double filter(double value, double alpha) {
            const double result = hatXPrev ? alpha * value + (1.0 - alpha) * *hatXPrev : value;
            hatXPrev = result;
            return result;
        }
    };

    double filterAxis(double value, double dt, LowPassFilter& valueFilter, LowPassFilter& speedFilter) const;

    mutable std::mutex lock_;
    double minCutoff_;
    double beta_;
    double dCutoff_;
    LowPassFilter xFilter_;
    LowPassFilter dxFilter_;
    LowPassFilter yFilter_;
    LowPassFilter dyFilter_;
    std::optional<double> lastTimestamp_;
};

}  // namespace vanto
