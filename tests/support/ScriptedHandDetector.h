#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

#include "Vision/HandLandmark.h"
#include "Vision/HandPoseDetector.h"

namespace vanto::testing {

/// A hand detector that reports whatever hand the test shows it, for end-to-end runs of the
/// frame path (camera, hand-pose service, recogniser, input) with exact poses such as
/// `SyntheticHand` builds. Thread-safe: the test changes the hand while frames flow.
class ScriptedHandDetector final : public HandPoseDetector {
public:
    /// Every following detection reports `hand` (none: no hand in view).
    void show(std::optional<HandSkeleton> hand);
    /// Number of detections run so far.
    int detections() const;

    std::shared_ptr<HandPoseSequence> makeSequence() override;
    std::vector<HandObservation> detect(const PixelBuffer& frame, int maximumHandCount,
                                        HandPoseSequence& sequence) override;

    /// Writes a small image into `folder`, for a replayed camera to play.
    static void writeReplayImage(const std::filesystem::path& folder);

private:
    mutable std::mutex mutex_;
    std::optional<HandSkeleton> hand_;
    int detections_ = 0;
};

/// The detector's view of a skeleton: every joint with its position and confidence.
HandObservation observationOf(const HandSkeleton& skeleton);

}  // namespace vanto::testing
