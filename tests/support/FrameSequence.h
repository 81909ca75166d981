#pragma once

#include <string>
#include <vector>

#include "Gestures/GestureDefinitions.h"
#include "Vision/HandPoseResult.h"
#include "support/SyntheticHand.h"

namespace vanto::testing {

/// Detection results at 30 frames a second, for feeding recognisers frame by frame.
///
///   auto frames = FrameSequence().hold(SyntheticHand().pointing(), 3).move(pinch, 0.02, 0, 6).noHand(1);
class FrameSequence {
public:
    static constexpr double kFrameSeconds = 1.0 / 30;

    explicit FrameSequence(double startTime = 10.0) : startTime_(startTime) {}

    /// `frames` frames of the same hand.
    FrameSequence& hold(const SyntheticHand& hand, int frames);
    /// `frames` frames moving the hand by (dx, dy) in equal steps; the last frame is at the full offset.
    FrameSequence& move(const SyntheticHand& hand, double dx, double dy, int frames);
    FrameSequence& noHand(int frames);
    /// Leaves `seconds` without frames before the next one.
    FrameSequence& pause(double seconds);
    const std::vector<HandPoseResult>& results() const { return results_; }
    std::size_t size() const { return results_.size(); }
    /// The time stamp the next frame gets.
    double nextTime() const;

private:
    void append(HandPoseResult result);

    double startTime_;
    double pausedSeconds_ = 0;
    std::vector<HandPoseResult> results_;
};

/// The case names of `states` with runs collapsed: "pointing*3 pinchPending leftClicked pointing*2".
std::string runLengths(const std::vector<RecognizedGestureState>& states);

}  // namespace vanto::testing
