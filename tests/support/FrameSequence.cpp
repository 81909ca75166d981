/*
 * Builds a list of detection results one frame at a time, each stamped by nextTime from the start
 * time, the paused seconds and how many results are already stored. Because of this, the builder
 * calls must append in the order the frames should play, and pause only shifts the frames that
 * come after it. runLengths turns a list of recogniser states into short text by grouping
 * neighbouring states of the same case.
 */
#include "support/FrameSequence.h"

namespace vanto::testing {

// For example, with a start of 10, no pause and 3 stored results, the next stamp is 10 + 3/30 =
// 10.1.
double FrameSequence::nextTime() const {
    // From the frame index, so long sequences do not accumulate rounding.
    return startTime_ + pausedSeconds_ + static_cast<double>(results_.size()) * kFrameSeconds;
}

void FrameSequence::append(HandPoseResult result) { results_.push_back(std::move(result)); }

FrameSequence& FrameSequence::hold(const SyntheticHand& hand, int frames) {
    for (int i = 0; i < frames; ++i) append(hand.result(nextTime()));
    return *this;
}

FrameSequence& FrameSequence::move(const SyntheticHand& hand, double dx, double dy, int frames) {
    for (int i = 1; i <= frames; ++i) {
        // f runs from 1/frames up to 1, so the first frame is already one step along. With 4
        // frames and dx 0.02 the offsets are 0.005, 0.01, 0.015 and 0.02. Each frame copies the
        // given hand, so offsets count from it and do not add up.
        const double f = static_cast<double>(i) / frames;
        append(SyntheticHand(hand).moved(dx * f, dy * f).result(nextTime()));
    }
    return *this;
}

FrameSequence& FrameSequence::noHand(int frames) {
    for (int i = 0; i < frames; ++i) append(noHandResult(nextTime()));
    return *this;
}

FrameSequence& FrameSequence::pause(double seconds) {
    // Repeated pauses add up, and frames already appended keep their stamps.
    pausedSeconds_ += seconds;
    return *this;
}

std::string runLengths(const std::vector<RecognizedGestureState>& states) {
    std::string text;
    for (std::size_t i = 0; i < states.size();) {
        std::size_t j = i;
        while (j < states.size() && states[j].index() == states[i].index()) ++j;
        if (!text.empty()) text += ' ';
        text += caseName(states[i]);
        if (j - i > 1) text += "*" + std::to_string(j - i);
        i = j;
    }
    return text;
}

}  // namespace vanto::testing
