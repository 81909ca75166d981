/*
 * Builds a hand skeleton from a few settings: wrist position, palm scale, rotation, which fingers
 * are extended, an optional thumb pinch, removed joints, confidence and chirality. The setters
 * only store their value and return the hand for chaining. build lays out each joint in palm units
 * relative to the wrist and maps it through place (rotate, scale, then shift by the wrist). It
 * then applies the pinch and the removals, in that order. result and noHandResult wrap a built
 * skeleton, or its absence, as detection results.
 */
#include "support/SyntheticHand.h"

#include <cmath>

namespace vanto::testing {
namespace {

// Knuckle (MCP) positions in palm scales from the wrist, hand pointing up.
struct FingerLayout {
    Finger finger;
    HandJointName mcp, pip, dip, tip;
    // Knuckle offsets in palm units; a negative x lies toward the thumb.
    double baseX, baseY;
};

constexpr FingerLayout kFingers[] = {
    {Finger::index, HandJointName::indexMCP, HandJointName::indexPIP, HandJointName::indexDIP,
     HandJointName::indexTip, -0.25, 0.95},
    {Finger::middle, HandJointName::middleMCP, HandJointName::middlePIP, HandJointName::middleDIP,
     HandJointName::middleTip, 0.0, 1.0},
    {Finger::ring, HandJointName::ringMCP, HandJointName::ringPIP, HandJointName::ringDIP, HandJointName::ringTip,
     0.22, 0.93},
    {Finger::little, HandJointName::littleMCP, HandJointName::littlePIP, HandJointName::littleDIP,
     HandJointName::littleTip, 0.42, 0.82},
};

}  // namespace

// By default only the index finger is straight, which gives a pointing hand.
SyntheticHand::SyntheticHand() { extended_ = {Finger::index}; }

SyntheticHand& SyntheticHand::extended(std::initializer_list<Finger> fingers) {
    // Replaces the set rather than adding to it, so an empty list curls every finger and the
    // thumb.
    extended_ = std::set<Finger>(fingers);
    return *this;
}

SyntheticHand& SyntheticHand::at(double wristX, double wristY) {
    wrist_ = {wristX, wristY};
    return *this;
}

SyntheticHand& SyntheticHand::indexTipAt(double x, double y) {
    // The tip is measured on a copy with the wrist at the origin, then the wrist is shifted so the
    // tip lands on (x, y). The tip's offset reflects the current scale, rotation and finger
    // layout, so call this after setting those.
    const NormalizedPoint tip = SyntheticHand(*this).at(0, 0).indexTip();
    return at(x - tip.x, y - tip.y);
}

SyntheticHand& SyntheticHand::moved(double dx, double dy) {
    // Adds to the current wrist, so repeated moves accumulate.
    wrist_.x += dx;
    wrist_.y += dy;
    return *this;
}

SyntheticHand& SyntheticHand::scale(double palmScale) {
    palmScale_ = palmScale;
    return *this;
}

SyntheticHand& SyntheticHand::rotated(double radians) {
    rotation_ = radians;
    return *this;
}

SyntheticHand& SyntheticHand::thumbIndexPinch(double ratio) {
    thumbIndexRatio_ = ratio;
    // Each pinch setter clears the other one, so only the latest pinch applies.
    thumbMiddleRatio_.reset();
    return *this;
}

SyntheticHand& SyntheticHand::thumbMiddlePinch(double ratio) {
    thumbMiddleRatio_ = ratio;
    thumbMiddleSide_ = -1;
    thumbIndexRatio_.reset();
    return *this;
}

SyntheticHand& SyntheticHand::thumbMiddlePinchFromRingSide(double ratio) {
    thumbMiddlePinch(ratio);
    // Set after thumbMiddlePinch, which resets the side to -1.
    thumbMiddleSide_ = 1;
    return *this;
}

SyntheticHand& SyntheticHand::without(std::initializer_list<HandJointName> joints) {
    // Removals accumulate across calls.
    missing_.insert(joints.begin(), joints.end());
    return *this;
}

SyntheticHand& SyntheticHand::confidence(float value) {
    confidence_ = value;
    return *this;
}

SyntheticHand& SyntheticHand::chirality(HandChirality value) {
    chirality_ = value;
    return *this;
}

NormalizedPoint SyntheticHand::place(double ux, double uy) const {
    const double c = std::cos(rotation_);
    const double s = std::sin(rotation_);
    // For example, with rotation 0, palm scale 0.2 and the wrist at (0.5, 0.5), the offset (0, 1)
    // lands at (0.5, 0.7).
    return {wrist_.x + palmScale_ * (ux * c - uy * s), wrist_.y + palmScale_ * (ux * s + uy * c)};
}

NormalizedPoint SyntheticHand::indexTip() const {
    // Builds the whole skeleton. If the tip was removed with without, this returns a default
    // point.
    const auto joint = build()[HandJointName::indexTip];
    return joint ? NormalizedPoint{joint->x, joint->y} : NormalizedPoint{};
}

HandSkeleton SyntheticHand::build() const {
    HandSkeleton skeleton;
    skeleton.chirality = chirality_;
    auto put = [&](HandJointName name, double ux, double uy) {
        const NormalizedPoint p = place(ux, uy);
        skeleton.joints.insert(HandJoint{name, p.x, p.y, confidence_});
    };

    put(HandJointName::wrist, 0, 0);
    for (const FingerLayout& f : kFingers) {
        put(f.mcp, f.baseX, f.baseY);
        if (extended_.contains(f.finger)) {
            // Straight: every joint farther from the wrist than the one before.
            put(f.pip, f.baseX, f.baseY + 0.45);
            put(f.dip, f.baseX, f.baseY + 0.72);
            // For example, the straight index tip sits at (-0.25, 1.9) palm units from the wrist.
            put(f.tip, f.baseX, f.baseY + 0.95);
        } else {
            // Curled into the palm: the tip ends closer to the wrist than the knuckle.
            put(f.pip, f.baseX, f.baseY + 0.3);
            put(f.dip, f.baseX, f.baseY + 0.12);
            // Ends 0.08 below the knuckle, which is what marks the finger as curled.
            put(f.tip, f.baseX, f.baseY - 0.08);
        }
    }
    // Thumb on the index side.
    put(HandJointName::thumbCMC, -0.35, 0.2);
    put(HandJointName::thumbMP, -0.6, 0.42);
    if (extended_.contains(Finger::thumb)) {
        put(HandJointName::thumbIP, -0.82, 0.62);
        // The extended thumb reaches out to the side, while the folded tip at (0.05, 0.45) crosses
        // the palm.
        put(HandJointName::thumbTip, -1.0, 0.82);
    } else {
        put(HandJointName::thumbIP, -0.35, 0.55);
        put(HandJointName::thumbTip, 0.05, 0.45);
    }
    auto pinchTo = [&](HandJointName target, double ratio, double side) {
        const HandJoint* tip = skeleton.joints.find(target);
        // Put the thumb tip `ratio` palm scales from the fingertip, across the hand (side -1: the thumb's side).
        const double c = std::cos(rotation_);
        const double s = std::sin(rotation_);
        // The offset runs along the hand's rotated x-axis. With rotation 0, palm scale 0.2, ratio
        // 0.1 and side -1, the thumb tip sits 0.02 left of the fingertip.
        skeleton.joints.insert(HandJoint{HandJointName::thumbTip, tip->x + side * ratio * palmScale_ * c,
                                         tip->y + side * ratio * palmScale_ * s, confidence_});
    };
    // The pinch runs after every finger is placed, so it reads the fingertip as extended or
    // curled.
    if (thumbIndexRatio_) pinchTo(HandJointName::indexTip, *thumbIndexRatio_, -1);
    if (thumbMiddleRatio_) pinchTo(HandJointName::middleTip, *thumbMiddleRatio_, thumbMiddleSide_);

    // Removal comes after the pinch, so the pinch can still find its fingertip, and a thumb tip
    // placed by the pinch can be removed too.
    for (HandJointName name : missing_) skeleton.joints.erase(name);
    // A skeleton with every joint removed gets an overall confidence of 0.
    skeleton.overallConfidence = skeleton.joints.empty() ? 0.0f : confidence_;
    return skeleton;
}

HandPoseResult SyntheticHand::result(double timestamp) const {
    return HandPoseResult(build(), std::nullopt, TrackingState::tracking, timestamp, 1.0);
}

HandPoseResult noHandResult(double timestamp) {
    return HandPoseResult(std::nullopt, std::nullopt, TrackingState::noHandDetected, timestamp, 1.0);
}

}  // namespace vanto::testing
