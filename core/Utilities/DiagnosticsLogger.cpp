/*
 * Keeps the engine's rolling figures behind one mutex: each processed frame adds a time stamp and
 * a duration to deques trimmed to the last 60 entries, while dropped frames and posted events are
 * plain counters that the readers return as they stand.
 */
#include "Utilities/DiagnosticsLogger.h"

#include <numeric>

namespace vanto {

DiagnosticsLogger& DiagnosticsLogger::shared() {
    static DiagnosticsLogger instance;
    return instance;
}

void DiagnosticsLogger::recordInference(double durationMs, double timestamp) {
    std::lock_guard guard(lock_);
    frameTimestamps_.push_back(timestamp);
    inferenceDurations_.push_back(durationMs);
    while (frameTimestamps_.size() > kWindowFrames) frameTimestamps_.pop_front();
    while (inferenceDurations_.size() > kWindowFrames) inferenceDurations_.pop_front();
}

void DiagnosticsLogger::recordDroppedFrame() {
    std::lock_guard guard(lock_);
    ++droppedFramesCount_;
}

void DiagnosticsLogger::recordEvent() {
    std::lock_guard guard(lock_);
    ++dispatchedEventsCount_;
}

double DiagnosticsLogger::currentFPS() const {
    std::lock_guard guard(lock_);
    const std::size_t n = frameTimestamps_.size();
    if (n < 2) return 0;
    const double elapsed = frameTimestamps_.back() - frameTimestamps_.front();
    // Also catches time stamps out of order and NaN, which would give a negative or meaningless
    // rate.
    if (!(elapsed > 0)) return 0;
    // Example: 60 stamps spanning 1.97 s give 59 / 1.97 ≈ 29.9 frames per second.
    return static_cast<double>(n - 1) / elapsed;
}

double DiagnosticsLogger::averageInferenceMs() const {
    std::lock_guard guard(lock_);
    if (inferenceDurations_.empty()) return 0;
    return std::accumulate(inferenceDurations_.begin(), inferenceDurations_.end(), 0.0) /
           static_cast<double>(inferenceDurations_.size());
}

int DiagnosticsLogger::eventCount() const {
    std::lock_guard guard(lock_);
    return dispatchedEventsCount_;
}

int DiagnosticsLogger::droppedFrameCount() const {
    std::lock_guard guard(lock_);
    return droppedFramesCount_;
}

void DiagnosticsLogger::resetForTesting() {
    std::lock_guard guard(lock_);
    frameTimestamps_.clear();
    inferenceDurations_.clear();
    dispatchedEventsCount_ = 0;
    droppedFramesCount_ = 0;
}

}  // namespace vanto
