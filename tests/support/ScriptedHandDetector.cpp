/*
 * Reports a single observation built from whichever skeleton show last set, or none. Every detect
 * call is counted under the same mutex, so a test can change the hand and read the count while
 * frames arrive on another thread. The sequence it hands out carries no state. observationOf
 * converts a skeleton into the detector's joint map. writeReplayImage writes a tiny uniform image
 * for a replayed camera.
 */
#include "ScriptedHandDetector.h"

#include <fstream>

namespace vanto::testing {
namespace {

// A sequence with no state, since scripted detections need no tracking between frames.
struct NoSequence final : HandPoseSequence {};

}  // namespace

void ScriptedHandDetector::show(std::optional<HandSkeleton> hand) {
    std::lock_guard guard(mutex_);
    hand_ = std::move(hand);
}

int ScriptedHandDetector::detections() const {
    std::lock_guard guard(mutex_);
    return detections_;
}

std::shared_ptr<HandPoseSequence> ScriptedHandDetector::makeSequence() { return std::make_shared<NoSequence>(); }

std::vector<HandObservation> ScriptedHandDetector::detect(const PixelBuffer&, int maximumHandCount,
                                                          HandPoseSequence&) {
    std::lock_guard guard(mutex_);
    // Counted before the early return, so detections counts calls, not hands found.
    ++detections_;
    // A maximum of zero or less reports no hand even while one is shown.
    if (!hand_ || maximumHandCount < 1) return {};
    return {observationOf(*hand_)};
}

void ScriptedHandDetector::writeReplayImage(const std::filesystem::path& folder) {
    constexpr int kSidePixels = 8;
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / "frame.ppm", std::ios::binary);
    // Binary PPM header, followed by 8 × 8 × 3 bytes of one repeated value: a flat grey square.
    file << "P6\n" << kSidePixels << ' ' << kSidePixels << "\n255\n";
    const std::string pixels(static_cast<std::size_t>(kSidePixels) * kSidePixels * 3, '\x40');
    file.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

HandObservation observationOf(const HandSkeleton& skeleton) {
    HandObservation observation;
    skeleton.joints.forEach([&](const HandJoint& joint) {
        observation[joint.name] = DetectedHandPoint{joint.x, joint.y, joint.confidence};
    });
    // Left maps to -1, right to 1, and any other chirality to 0.
    observation.chirality = skeleton.chirality == HandChirality::left    ? -1
                            : skeleton.chirality == HandChirality::right ? 1
                                                                         : 0;
    return observation;
}

}  // namespace vanto::testing
