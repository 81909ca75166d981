#pragma once

#include <initializer_list>
#include <optional>
#include <set>

#include "Utilities/Geometry.h"
#include "Vision/HandLandmark.h"
#include "Vision/HandPoseResult.h"

namespace vanto::testing {

/// Builds a plausible hand skeleton from a few pose parameters, for tables of
/// poses in tests. The hand points up the image (y grows upwards) with its
/// wrist at `wrist`; `palmScale` is the wrist–middle knuckle distance, which is
/// exactly the skeleton's palm scale. Fingers are straight or folded; a pinch
/// puts the thumb tip at a given ratio (distance over palm scale) from the
/// index or middle fingertip.
///
///   auto hand = SyntheticHand().extended({Finger::index, Finger::middle}).at(0.4, 0.5).build();
class SyntheticHand {
public:
    SyntheticHand();

    /// Exactly these fingers straight, the others folded (the thumb is folded unless listed).
    SyntheticHand& extended(std::initializer_list<Finger> fingers);
    SyntheticHand& pointing() { return extended({Finger::index}); }
    SyntheticHand& fist() { return extended({}); }
    SyntheticHand& twoFingers() { return extended({Finger::index, Finger::middle}); }
    SyntheticHand& threeFingers() { return extended({Finger::index, Finger::middle, Finger::ring}); }
    SyntheticHand& openPalm() {
        return extended({Finger::thumb, Finger::index, Finger::middle, Finger::ring, Finger::little});
    }

    /// Wrist position in normalized image coordinates.
    SyntheticHand& at(double wristX, double wristY);
    /// Places the hand, as shaped so far, with its index fingertip at (x, y).
    SyntheticHand& indexTipAt(double x, double y);
    /// Moves the whole hand by (dx, dy).
    SyntheticHand& moved(double dx, double dy);
    SyntheticHand& scale(double palmScale);
    /// Turns the hand about the wrist, counter-clockwise in image coordinates.
    SyntheticHand& rotated(double radians);
    /// Thumb tip at `ratio` palm scales from the index fingertip.
    SyntheticHand& thumbIndexPinch(double ratio);
    /// Thumb tip at `ratio` palm scales from the middle fingertip.
    SyntheticHand& thumbMiddlePinch(double ratio);
    /// As `thumbMiddlePinch`, with the thumb tip on the ring side of the middle fingertip, away from the index
    /// fingertip (so the pose does not also read as a thumb–index pinch).
    SyntheticHand& thumbMiddlePinchFromRingSide(double ratio);
    SyntheticHand& without(std::initializer_list<HandJointName> joints);
    SyntheticHand& confidence(float value);
    SyntheticHand& chirality(HandChirality value);

    HandSkeleton build() const;
    /// A detection result holding this hand, as the hand-pose service makes it.
    HandPoseResult result(double timestamp) const;

    /// Where the index fingertip of the built hand lies.
    NormalizedPoint indexTip() const;

private:
    NormalizedPoint place(double ux, double uy) const;  // hand-local units (palm scales) -> image

    std::set<Finger> extended_;
    NormalizedPoint wrist_{0.5, 0.3};
    double palmScale_ = 0.15;
    double rotation_ = 0;
    std::optional<double> thumbIndexRatio_;
    std::optional<double> thumbMiddleRatio_;
    double thumbMiddleSide_ = -1;  // -1: index side, +1: ring side
    std::set<HandJointName> missing_;
    float confidence_ = 0.9f;
    HandChirality chirality_ = HandChirality::right;
};

/// A result with no hand.
HandPoseResult noHandResult(double timestamp);

}  // namespace vanto::testing
