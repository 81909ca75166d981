#pragma once

#include <chrono>

namespace vanto {

/// Seconds since the system started, from the monotonic clock (time spent
/// suspended does not count). Every uptime time stamp of the engine uses it.
inline double systemUptime() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// Monotonic seconds for measuring durations (same base as systemUptime()).
inline double monotonicSeconds() { return systemUptime(); }

}  // namespace vanto
