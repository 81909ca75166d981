#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

namespace vanto {

/// Running figures of the engine: frame rate and mean inference time over the
/// last 60 processed frames, and counters of posted events and dropped frames.
class DiagnosticsLogger {
public:
    static constexpr std::size_t kWindowFrames = 60;

    static DiagnosticsLogger& shared();

    void recordInference(double durationMs, double timestamp);
    void recordDroppedFrame();
    void recordEvent();

    /// (n − 1) / (last − first) over the kept time stamps; 0 with fewer than two or no elapsed time.
    double currentFPS() const;
    double averageInferenceMs() const;
    int eventCount() const;
    int droppedFrameCount() const;

    /// Clears every figure (tests only; nothing in the application clears them).
    void resetForTesting();

private:
    mutable std::mutex lock_;
    std::deque<double> frameTimestamps_;
    std::deque<double> inferenceDurations_;
    int dispatchedEventsCount_ = 0;
    int droppedFramesCount_ = 0;
};

}  // namespace vanto
