/*
 * Unit tests for the hand-landmark model: the joint-name tables, the measures a HandSkeleton
 * derives (palm scale, pinch ratios, finger extension, pose class) and its JSON round trip. Two
 * local helpers place single joints at exact coordinates so a threshold can be hit on either side.
 * The SyntheticHand builder supplies whole posed hands that can be rotated, moved or scaled. Each
 * test builds its own skeletons, so no state carries between tests.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Vision/HandLandmark.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

using testing::SyntheticHand;

// Confidence defaults to 0.9, so callers give only a name and a position; the braces follow the
// order name, x, y, confidence.
HandJoint joint(HandJointName name, double x, double y, float confidence = 0.9f) { return {name, x, y, confidence}; }

// Joints go in one by one. FingerExtensionFallbacks later inserts a second joint with an existing
// name and expects the result to change, so these tests rely on a same-name insert replacing the
// earlier joint.
HandSkeleton skeletonOf(std::initializer_list<HandJoint> joints) {
    HandSkeleton skeleton;
    for (const HandJoint& j : joints) skeleton.joints.insert(j);
    return skeleton;
}

// Name parsing is case sensitive, so "Wrist" is rejected. Chirality strings, by contrast, are
// capitalised ("Left").
TEST(HandLandmarkTests, JointNamesKeepTheirOrderAndStrings) {
    ASSERT_EQ(kAllHandJointNames.size(), 21u);
    EXPECT_EQ(kAllHandJointNames.front(), HandJointName::wrist);
    EXPECT_EQ(kAllHandJointNames.back(), HandJointName::littleTip);
    EXPECT_EQ(toString(HandJointName::thumbCMC), "thumbCMC");
    EXPECT_EQ(toString(HandJointName::littleDIP), "littleDIP");
    for (HandJointName name : kAllHandJointNames) EXPECT_EQ(handJointNameFromString(toString(name)), name);
    EXPECT_EQ(handJointNameFromString("Wrist"), std::nullopt);
    EXPECT_EQ(toString(HandChirality::left), "Left");
    EXPECT_EQ(title(ExtendedFingerState::threeFingers), "3 Fingers (Spaces)");
    EXPECT_EQ(title(ExtendedFingerState::zeroFingers), "Fist (Idle)");
    EXPECT_EQ(fingerCount(ExtendedFingerState::fourFingers), 4);
}

// With no joints, palm scale falls back to 0.2 and both pinch ratios to 1.0, which is far above
// any pinch limit. Every lookup and distance yields nullopt.
TEST(HandLandmarkTests, EmptySkeletonHasNeutralMeasures) {
    const HandSkeleton empty;
    EXPECT_DOUBLE_EQ(empty.palmScale(), 0.2);
    EXPECT_DOUBLE_EQ(empty.pinchRatio(), 1.0);
    EXPECT_DOUBLE_EQ(empty.middlePinchRatio(), 1.0);
    for (Finger finger : kAllFingers) EXPECT_FALSE(empty.isFingerExtended(finger));
    EXPECT_FALSE(empty.isThumbIndexPinching());
    EXPECT_FALSE(empty.isThumbMiddleZooming());
    EXPECT_EQ(empty.fingerPoseState(), ExtendedFingerState::zeroFingers);
    EXPECT_EQ(empty[HandJointName::wrist], std::nullopt);
    EXPECT_EQ(empty.distance(HandJointName::wrist, HandJointName::indexTip), std::nullopt);
}

// Palm scale is the wrist-to-middle-knuckle distance with a floor of 0.05. The pinch ratio is the
// thumb-to-index distance divided by it: 0.01 / 0.05 = 0.2.
TEST(HandLandmarkTests, PalmScaleRules) {
    // Same point: floor of 0.05, so a 0.01 gap is a ratio of 0.2.
    const auto collapsed = skeletonOf({joint(HandJointName::wrist, 0.5, 0.5), joint(HandJointName::middleMCP, 0.5, 0.5),
                                       joint(HandJointName::thumbTip, 0.3, 0.3),
                                       joint(HandJointName::indexTip, 0.31, 0.3)});
    EXPECT_DOUBLE_EQ(collapsed.palmScale(), 0.05);
    EXPECT_NEAR(collapsed.pinchRatio(), 0.2, 1e-12);

    // Without a middle knuckle there is no distance, so the 0.2 default applies instead of the
    // floor.
    EXPECT_DOUBLE_EQ(skeletonOf({joint(HandJointName::wrist, 0.5, 0.5)}).palmScale(), 0.2);
    // 3-4-5 triangle scaled by 0.03: distance 0.15.
    EXPECT_NEAR(skeletonOf({joint(HandJointName::wrist, 0.1, 0.1), joint(HandJointName::middleMCP, 0.19, 0.22)})
                    .palmScale(),
                0.15, 1e-12);
    // A NaN coordinate makes the distance NaN, and the skeleton is expected to report the 0.05
    // floor rather than NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ(
        skeletonOf({joint(HandJointName::wrist, nan, 0.1), joint(HandJointName::middleMCP, 0.2, 0.2)}).palmScale(),
        0.05);
}

// Palm scale 1 (so the pinch ratio is exactly the thumb's offset): wrist at the
// origin, middle knuckle straight above.
HandSkeleton pinchHand(double ratio, bool middleStraight, bool ringStraight) {
    // The wrist at (0,0) and the middle knuckle at (0,1) give a palm scale of 1. The thumb tip
    // sits at (-ratio, 1.5) beside the index tip at (0, 1.5), so the pinch ratio equals the
    // requested ratio.
    auto s = skeletonOf({joint(HandJointName::wrist, 0, 0), joint(HandJointName::indexTip, 0.0, 1.5),
                         joint(HandJointName::thumbTip, -ratio, 1.5)});
    // The knuckle is at y 1.0 and the middle joint at 1.5. A straight finger puts its tip at 2.0,
    // beyond the middle joint. A curled one puts it at 1.2, closer to the wrist than the middle
    // joint.
    auto finger = [&](HandJointName mcp, HandJointName pip, HandJointName tip, double x, bool straight) {
        s.joints.insert(joint(mcp, x, 1.0));
        s.joints.insert(joint(pip, x, 1.5));
        s.joints.insert(joint(tip, x, straight ? 2.0 : 1.2));
    };
    finger(HandJointName::middleMCP, HandJointName::middlePIP, HandJointName::middleTip, 0.0, middleStraight);
    finger(HandJointName::ringMCP, HandJointName::ringPIP, HandJointName::ringTip, 0.2, ringStraight);
    return s;
}

// The pinch limit depends on the other fingers. With middle and ring curled it is 0.35 inclusive,
// so 0.36 fails. With the middle straight it tightens to 0.22. A straight ring finger blocks the
// pinch even at 0.10, and when both are straight even 0.0 does not count.
TEST(HandLandmarkTests, ThumbIndexPinchThresholds) {
    struct Case {
        double ratio;
        bool middleStraight, ringStraight, pinching;
    };
    const Case cases[] = {
        {0.35, false, false, true},  {0.36, false, false, false}, {0.22, true, false, true},
        {0.23, true, false, false},  {0.10, false, true, false},  {0.0, true, true, false},
    };
    for (const Case& c : cases) {
        const auto hand = pinchHand(c.ratio, c.middleStraight, c.ringStraight);
        // This confirms the geometry really produced the intended ratio before the pinch verdict
        // is checked.
        EXPECT_NEAR(hand.pinchRatio(), c.ratio, 1e-9);
        // Guard against rounding right at the limits: compare to what the ratio says.
        EXPECT_EQ(hand.isThumbIndexPinching(), c.pinching)
            << "ratio " << c.ratio << " middle " << c.middleStraight << " ring " << c.ringStraight;
    }
}

// With no wrist, palm scale is the 0.2 default, giving 0.06 / 0.2 = 0.3, which is under 0.35. No
// finger can count as extended without a wrist, yet the pinch alone classifies as oneFinger.
TEST(HandLandmarkTests, PinchWithoutWristUsesOnlyTheRatio) {
    const auto hand = skeletonOf({joint(HandJointName::thumbTip, 0.5, 0.5), joint(HandJointName::indexTip, 0.56, 0.5)});
    EXPECT_NEAR(hand.pinchRatio(), 0.3, 1e-12);  // default palm scale 0.2
    EXPECT_TRUE(hand.isThumbIndexPinching());
    EXPECT_EQ(hand.fingerPoseState(), ExtendedFingerState::oneFinger);
}

TEST(HandLandmarkTests, FingerExtensionFallbacks) {
    // Tip exactly as far as the middle joint: not extended.
    auto equal = skeletonOf({joint(HandJointName::wrist, 0, 0), joint(HandJointName::indexMCP, 0, 0.1),
                             joint(HandJointName::indexPIP, 0, 0.2), joint(HandJointName::indexTip, 0.2, 0)});
    EXPECT_FALSE(equal.isFingerExtended(Finger::index));

    // No middle joint: tip beyond 1.12 × the knuckle's distance.
    auto noPip = skeletonOf({joint(HandJointName::wrist, 0, 0), joint(HandJointName::indexMCP, 0, 0.1),
                             joint(HandJointName::indexTip, 0, 0.113)});
    // With no middle joint, the knuckle at 0.1 sets the bar at 1.12 × 0.1 = 0.112. A tip at 0.113
    // passes and one at 0.111 fails.
    EXPECT_TRUE(noPip.isFingerExtended(Finger::index));
    noPip.joints.insert(joint(HandJointName::indexTip, 0, 0.111));
    EXPECT_FALSE(noPip.isFingerExtended(Finger::index));

    // Tip alone: beyond 1.05 palm scales (0.2 without a middle knuckle → 0.21).
    auto tipOnly = skeletonOf({joint(HandJointName::wrist, 0, 0), joint(HandJointName::ringTip, 0, 0.211)});
    EXPECT_TRUE(tipOnly.isFingerExtended(Finger::ring));
    tipOnly.joints.insert(joint(HandJointName::ringTip, 0, 0.209));
    EXPECT_FALSE(tipOnly.isFingerExtended(Finger::ring));

    // No wrist: nothing is extended.
    EXPECT_FALSE(SyntheticHand().openPalm().without({HandJointName::wrist}).build().isFingerExtended(Finger::index));
}

// Thumb extension needs thumbIP: an open palm without that joint reports the thumb as not
// extended.
TEST(HandLandmarkTests, ThumbExtension) {
    EXPECT_TRUE(SyntheticHand().openPalm().build().isFingerExtended(Finger::thumb));
    EXPECT_FALSE(SyntheticHand().fist().build().isFingerExtended(Finger::thumb));
    EXPECT_FALSE(SyntheticHand().openPalm().without({HandJointName::thumbIP}).build().isFingerExtended(Finger::thumb));
}

// The zoom pose holds at thumb-to-middle ratios of 0.2 and 0.34, even with the middle finger
// straight, but not at 0.4. An extended index or little finger cancels it.
TEST(HandLandmarkTests, ZoomPose) {
    EXPECT_TRUE(SyntheticHand().fist().thumbMiddlePinch(0.2).build().isThumbMiddleZooming());
    EXPECT_TRUE(SyntheticHand().extended({Finger::middle}).thumbMiddlePinch(0.34).build().isThumbMiddleZooming());
    EXPECT_FALSE(SyntheticHand().pointing().thumbMiddlePinch(0.2).build().isThumbMiddleZooming());
    EXPECT_FALSE(SyntheticHand().extended({Finger::little}).thumbMiddlePinch(0.2).build().isThumbMiddleZooming());
    EXPECT_FALSE(SyntheticHand().fist().thumbMiddlePinch(0.4).build().isThumbMiddleZooming());
}

// Only specific finger patterns map to counts. Index, middle and little together, or middle and
// ring, fall back to zeroFingers. An open palm with its thumb still reads as fourFingers. A
// thumb-index pinch on a fist reads as oneFinger.
TEST(HandLandmarkTests, FingerPoseTable) {
    using F = Finger;
    struct Case {
        SyntheticHand hand;
        ExtendedFingerState expected;
    };
    const Case cases[] = {
        {SyntheticHand().fist(), ExtendedFingerState::zeroFingers},
        {SyntheticHand().pointing(), ExtendedFingerState::oneFinger},
        {SyntheticHand().twoFingers(), ExtendedFingerState::twoFingers},
        {SyntheticHand().threeFingers(), ExtendedFingerState::threeFingers},
        {SyntheticHand().openPalm(), ExtendedFingerState::fourFingers},
        {SyntheticHand().extended({F::index, F::middle, F::ring, F::little}), ExtendedFingerState::fourFingers},
        {SyntheticHand().extended({F::index, F::middle, F::little}), ExtendedFingerState::zeroFingers},
        {SyntheticHand().extended({F::middle, F::ring}), ExtendedFingerState::zeroFingers},
        {SyntheticHand().fist().thumbIndexPinch(0.1), ExtendedFingerState::oneFinger},
        {SyntheticHand().twoFingers().without({HandJointName::wrist}), ExtendedFingerState::zeroFingers},
        // Turned and moved hands keep their pose.
        {SyntheticHand().threeFingers().rotated(0.8).at(0.2, 0.7).scale(0.08), ExtendedFingerState::threeFingers},
    };
    // The index in the failure message shows which table row broke.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].hand.build().fingerPoseState(), cases[i].expected) << "case " << i;
    }
}

// Palm scale tracks the builder's scale through rotation, and the pinch ratio stays the same when
// the hand is scaled.
TEST(HandLandmarkTests, SyntheticHandPalmScaleIsItsScale) {
    EXPECT_NEAR(SyntheticHand().scale(0.12).rotated(1.0).build().palmScale(), 0.12, 1e-12);
    EXPECT_NEAR(SyntheticHand().thumbIndexPinch(0.3).scale(0.1).build().pinchRatio(), 0.3, 1e-12);
}

// ringDIP is removed so the round trip also covers a skeleton with a missing joint. Joints are
// keyed by name, and each entry repeats its name.
TEST(HandLandmarkTests, SkeletonEncodesAndDecodes) {
    const HandSkeleton hand = SyntheticHand().threeFingers().without({HandJointName::ringDIP}).build();
    const nlohmann::json json = hand;
    EXPECT_EQ(json.at("chirality"), "Right");
    EXPECT_EQ(json.at("joints").at("wrist").at("name"), "wrist");
    EXPECT_EQ(json.get<HandSkeleton>(), hand);

    // Decoding fails without the overallConfidence key, and fails on chirality text in the wrong
    // case.
    nlohmann::json missingKey = json;
    missingKey.erase("overallConfidence");
    EXPECT_ANY_THROW(missingKey.get<HandSkeleton>());
    nlohmann::json badChirality = json;
    badChirality["chirality"] = "left";
    EXPECT_ANY_THROW(badChirality.get<HandSkeleton>());
}

}  // namespace
}  // namespace vanto
