/*
 * Runs hand detection on one frame at a time and turns the detector's observations into
 * HandPoseResult values. A busy flag guarded by lock_ makes an overlapping call return none
 * instead of waiting. The sequence, configuration and requested hand count are copied under the
 * lock, so detection itself runs unlocked. A detector failure becomes an error-state result, and
 * each distinct reason is logged once until resetSequence clears the record. Joints are filtered
 * by confidence, and the first two hands that pass become primary and secondary.
 */
#include "Vision/HandPoseService.h"

#include <chrono>
#include <cmath>

#include "Utilities/Clock.h"
#include "Utilities/DebugLog.h"

namespace vanto {

HandPoseService::HandPoseService(VisionConfiguration configuration)
    : HandPoseService(configuration, makeNeuralHandPoseDetector(defaultModelDirectory())) {}

// detector_ must be non-null, because it is dereferenced here to create the first sequence.
HandPoseService::HandPoseService(VisionConfiguration configuration, std::shared_ptr<HandPoseDetector> detector)
    : configuration_(configuration), detector_(std::move(detector)), sequenceHandler_(detector_->makeSequence()) {}

VisionConfiguration HandPoseService::configuration() const {
    std::lock_guard guard(lock_);
    return configuration_;
}

void HandPoseService::setConfiguration(const VisionConfiguration& configuration) {
    std::lock_guard guard(lock_);
    configuration_ = configuration;
}

bool HandPoseService::isBusy() const {
    std::lock_guard guard(lock_);
    return isBusy_;
}

// The new sequence is made before taking lock_, so the detector's work does not hold it. A
// detection already running keeps its own shared_ptr to the old sequence. Clearing the set lets
// repeated reasons be logged again in the new series.
void HandPoseService::resetSequence() {
    auto fresh = detector_->makeSequence();
    std::lock_guard guard(lock_);
    sequenceHandler_ = std::move(fresh);
    reportedFailures_.clear();
}

// insert returns false in .second for a reason already logged, so the message is skipped. Logging
// itself happens after the lock is released.
void HandPoseService::reportFailure(const std::string& reason) {
    {
        std::lock_guard guard(lock_);
        if (!reportedFailures_.insert(reason).second) return;
    }
    DebugLog::report("Hand detector: " + reason);
}

std::optional<HandPoseResult> HandPoseService::processPixelBuffer(const PixelBuffer& pixelBuffer) {
    std::shared_ptr<HandPoseSequence> sequence;
    VisionConfiguration configuration;
    int handCount = 0;
    {
        std::lock_guard guard(lock_);
        if (isBusy_) return std::nullopt;
        isBusy_ = true;
        sequence = sequenceHandler_;
        configuration = configuration_;
        // Taken from the configuration on the first frame only. Once set, a later change to
        // maximumHandCount does not alter it here.
        if (!requestedHandCount_) requestedHandCount_ = configuration_.maximumHandCount;
        handCount = *requestedHandCount_;
    }
    // Clears the busy flag on every exit, including the error returns and any exception thrown
    // after this point. Without it, every later frame would return none.
    struct ClearBusy {
        HandPoseService& service;
        ~ClearBusy() {
            std::lock_guard guard(service.lock_);
            service.isBusy_ = false;
        }
    } clearBusy{*this};

    // Timing covers detection and the conversion to skeletons, not the locked setup.
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<HandObservation> observations;
    try {
        observations = detector_->detect(pixelBuffer, handCount, *sequence);
    } catch (const std::exception& error) {
        // The frame reports the error state and the next frame runs normally; the reason is told
        // once per series, not for every frame that meets it again.
        reportFailure(error.what());
        return HandPoseResult::empty(TrackingState::error);
    } catch (...) {
        reportFailure("unknown failure");
        return HandPoseResult::empty(TrackingState::error);
    }

    std::vector<HandSkeleton> skeletons;
    for (const auto& observation : observations) {
        // Observations that fail parsing are dropped, so the second observation can become the
        // primary hand. The detector's order is otherwise kept.
        if (auto skeleton = parseObservation(observation, configuration.minimumJointConfidence)) {
            skeletons.push_back(std::move(*skeleton));
        }
    }
    const auto t1 = std::chrono::steady_clock::now();
    std::optional<HandSkeleton> primary;
    std::optional<HandSkeleton> secondary;
    if (!skeletons.empty()) primary = std::move(skeletons[0]);
    if (skeletons.size() > 1) secondary = std::move(skeletons[1]);
    const TrackingState state = primary ? TrackingState::tracking : TrackingState::noHandDetected;
    const double durationMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    return HandPoseResult(std::move(primary), std::move(secondary), state, systemUptime(), durationMs);
}

// Joints under the confidence threshold are left out. A hand lacking the wrist or the index tip is
// rejected, because most gesture measures depend on them.
std::optional<HandSkeleton> HandPoseService::parseObservation(const HandObservation& observation,
                                                              float minimumJointConfidence) const {
    HandSkeleton skeleton;
    int count = 0;
    float confidenceSum = 0;
    for (HandJointName name : kAllHandJointNames) {
        const auto& point = observation[name];
        if (!point) continue;
        // A confidence that is not a number fails this test and is dropped.
        if (!(point->confidence >= minimumJointConfidence)) continue;
        skeleton.joints.insert(HandJoint{name, point->x, point->y, point->confidence});
        ++count;
        confidenceSum += point->confidence;
    }
    // Passing this check means at least one joint was counted, so the division below never divides
    // by zero.
    if (!skeleton.joints.contains(HandJointName::wrist) || !skeleton.joints.contains(HandJointName::indexTip)) {
        return std::nullopt;
    }
    // The detector's code of -1 maps to left and 1 to right; any other value maps to unknown.
    skeleton.chirality = observation.chirality == -1  ? HandChirality::left
                         : observation.chirality == 1 ? HandChirality::right
                                                      : HandChirality::unknown;
    // The mean confidence of the kept joints; for example, 0.9, 0.8 and 0.7 give 0.8.
    skeleton.overallConfidence = confidenceSum / static_cast<float>(count);
    return skeleton;
}

}  // namespace vanto
