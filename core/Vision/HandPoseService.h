#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "Camera/PixelBuffer.h"
#include "Vision/HandPoseDetector.h"
#include "Vision/HandPoseProcessor.h"
#include "Vision/HandPoseResult.h"

namespace vanto {

/// Runs the hand detector on one camera frame at a time and turns what it finds
/// into a HandPoseResult. Owned by the coordinator; frames come from the camera
/// output queue, resetSequence() from the main thread.
class HandPoseService final : public HandPoseProcessor {
public:
    /// Uses the CPU detector with the models in defaultModelDirectory().
    explicit HandPoseService(VisionConfiguration configuration);
    HandPoseService(VisionConfiguration configuration, std::shared_ptr<HandPoseDetector> detector);

    HandPoseService(const HandPoseService&) = delete;
    HandPoseService& operator=(const HandPoseService&) = delete;

    VisionConfiguration configuration() const;
    /// `maximumHandCount` only counts until the first frame; the confidence floor applies from the next frame.
    void setConfiguration(const VisionConfiguration& configuration);

    bool isBusy() const;

    /// Detects hands in a BGRA frame on the calling thread. None when another
    /// frame is still being processed (the caller counts it as dropped). A detector failure
    /// gives the error state; its reason goes to standard error and the debug log, once per
    /// series for each distinct reason.
    std::optional<HandPoseResult> processPixelBuffer(const PixelBuffer& pixelBuffer) override;

    /// Starts a new series of images: hands followed so far are forgotten, and a detector failure
    /// is reported again when it happens again. A frame in flight finishes with the series it
    /// started with.
    void resetSequence() override;

private:
    void reportFailure(const std::string& reason);
    std::optional<HandSkeleton> parseObservation(const HandObservation& observation,
                                                 float minimumJointConfidence) const;

    mutable std::mutex lock_;
    VisionConfiguration configuration_;
    bool isBusy_ = false;
    std::shared_ptr<HandPoseDetector> detector_;
    std::shared_ptr<HandPoseSequence> sequenceHandler_;
    /// The hand count the detector is asked for, fixed by the first frame.
    std::optional<int> requestedHandCount_;
    /// The detector failures reported since the series began.
    std::set<std::string> reportedFailures_;
};

}  // namespace vanto
