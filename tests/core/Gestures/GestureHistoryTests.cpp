/*
 * Tests the sliding sample window of GestureHistory and the two guards in GestureConflictResolver.
 * The history tests add synthetic hands with timestamps in seconds, then check which samples
 * remain, and the displacement and velocity of one joint between the first sample inside a
 * lookback window and the newest sample. The resolver tests drive pinch latching with distances
 * against a base threshold, and swipe acceptance against a cooldown given in milliseconds.
 */
#include <gtest/gtest.h>

#include "Gestures/GestureConflictResolver.h"
#include "Gestures/GestureHistory.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

using testing::SyntheticHand;

// Builds a complete synthetic hand at (x, y); the displacement checks below treat the wrist as
// sitting at that point.
HandSkeleton handAt(double x, double y) { return SyntheticHand().at(x, y).build(); }

// Returns the stored timestamps in order, so a test can compare the whole window content in one
// check.
std::vector<double> timestamps(const GestureHistory& history) {
    std::vector<double> result;
    for (const auto& sample : history.samples()) result.push_back(sample.timestamp);
    return result;
}

// With a 0.5 s window behind the newest sample at 10.6, the cutoff is 10.1: the sample at 10.0 is
// dropped and the one at 10.3 is kept.
TEST(GestureHistoryTests, PrunesSamplesOlderThanTheWindowBehindTheNewest) {
    GestureHistory history(0.5);
    history.add(handAt(0.5, 0.3), 10.0);
    history.add(handAt(0.5, 0.3), 10.3);
    history.add(handAt(0.5, 0.3), 10.6);
    EXPECT_EQ(timestamps(history), (std::vector<double>{10.3, 10.6}));

    // A sample exactly at the cutoff stays (binary-exact times).
    GestureHistory exact(0.5);
    exact.add(handAt(0.5, 0.3), 10.0);
    exact.add(handAt(0.5, 0.3), 10.5);
    EXPECT_EQ(timestamps(exact), (std::vector<double>{10.0, 10.5}));
}

TEST(GestureHistoryTests, DisplacementAndVelocityOverTheWindow) {
    GestureHistory history(0.5);
    // An empty history gives no displacement.
    EXPECT_FALSE(history.displacement(HandJointName::wrist, 0.15));
    history.add(handAt(0.40, 0.30), 10.0);
    // One sample: no value.
    EXPECT_FALSE(history.displacement(HandJointName::wrist, 0.15));
    EXPECT_FALSE(history.velocity(HandJointName::wrist, 0.15));

    history.add(handAt(0.45, 0.32), 10.1);
    history.add(handAt(0.50, 0.30), 10.2);
    // Window 0.15 from 10.2 starts at the sample of 10.1 (the one at 10.0 is outside it).
    const auto d = history.displacement(HandJointName::wrist, 0.15);
    ASSERT_TRUE(d);
    EXPECT_NEAR(d->x, 0.05, 1e-12);
    EXPECT_NEAR(d->y, -0.02, 1e-12);
    // Velocity is that displacement over the 0.1 s between the two samples: 0.05 / 0.1 = 0.5 and
    // -0.02 / 0.1 = -0.2.
    const auto v = history.velocity(HandJointName::wrist, 0.15);
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->x, 0.5, 1e-9);
    EXPECT_NEAR(v->y, -0.2, 1e-9);
    // A wide window reaches the oldest sample.
    EXPECT_NEAR(history.displacement(HandJointName::wrist, 1.0)->x, 0.10, 1e-12);
}

// Displacement is present for every gap, but velocity is absent at 5 ms and at exactly 10 ms. The
// time floor is therefore strict and applies only to velocity.
TEST(GestureHistoryTests, VelocityNeedsMoreThanTenMilliseconds) {
    struct Case {
        double gap;
        bool hasVelocity;
    };
    for (const Case c : {Case{0.005, false}, Case{0.01, false}, Case{0.02, true}}) {
        GestureHistory history(0.5);
        history.add(handAt(0.40, 0.3), 10.0);
        history.add(handAt(0.41, 0.3), 10.0 + c.gap);
        EXPECT_TRUE(history.displacement(HandJointName::wrist, 0.15)) << c.gap;
        EXPECT_EQ(history.velocity(HandJointName::wrist, 0.15).has_value(), c.hasVelocity) << c.gap;
    }
}

// The first sample inside the window has no middleMCP, and the result is empty instead of falling
// back to the later samples that do have it. The wrist, which that sample has, still gives a
// value.
TEST(GestureHistoryTests, OnlyTheFirstSampleInsideTheWindowIsUsed) {
    GestureHistory history(0.5);
    history.add(handAt(0.40, 0.3), 10.0);                                            // outside the window
    history.add(SyntheticHand().at(0.42, 0.3).without({HandJointName::middleMCP}).build(), 10.1);  // first inside
    history.add(handAt(0.44, 0.3), 10.15);
    history.add(handAt(0.46, 0.3), 10.2);
    EXPECT_FALSE(history.displacement(HandJointName::middleMCP, 0.15));
    EXPECT_FALSE(history.velocity(HandJointName::middleMCP, 0.15));
    EXPECT_TRUE(history.displacement(HandJointName::wrist, 0.15));
    // The newest sample lacking the joint gives no value either.
    history.add(SyntheticHand().at(0.48, 0.3).without({HandJointName::wrist}).build(), 10.25);
    EXPECT_FALSE(history.displacement(HandJointName::wrist, 0.15));
}

// On an empty history resetBaseline leaves nothing. With samples, only the newest (10.1) remains,
// even though the argument 99.0 lies far beyond it.
TEST(GestureHistoryTests, ResetBaselineKeepsTheNewestAndClearEmpties) {
    GestureHistory history(0.5);
    history.resetBaseline(10.0);
    EXPECT_TRUE(history.samples().empty());
    history.add(handAt(0.4, 0.3), 10.0);
    history.add(handAt(0.5, 0.3), 10.1);
    history.resetBaseline(99.0);
    EXPECT_EQ(timestamps(history), (std::vector<double>{10.1}));
    history.add(handAt(0.6, 0.3), 10.2);
    // The retained 10.1 sample (x 0.5) becomes the baseline for the 10.2 sample (x 0.6): 0.6 - 0.5
    // = 0.1.
    EXPECT_NEAR(history.displacement(HandJointName::wrist, 0.15)->x, 0.1, 1e-12);
    history.clear();
    EXPECT_TRUE(history.samples().empty());
}

// The steps trace the band: 0.43 stays held, 0.44 releases, 0.40 after a release is not held
// because it is above the base, and 0.10 latches again.
TEST(GestureConflictResolverTests, PinchHysteresis) {
    GestureConflictResolver resolver;
    struct Step {
        double distance;
        bool held;
        bool locked;
    };
    // Base 0.32: latches at or below 0.32, lets go only above 0.432.
    const Step steps[] = {{0.33, false, false}, {0.32, true, true}, {0.43, true, true},
                          {0.44, false, false}, {0.40, false, false}, {0.10, true, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(resolver.resolvePinch(s.distance, 0.32), s.held) << s.distance;
        EXPECT_EQ(resolver.isPinchLocked(), s.locked) << s.distance;
    }
    // Once the lock is reset, 0.40 is not held; while still latched it would have been, so this
    // proves the latch was cleared.
    resolver.reset();
    EXPECT_FALSE(resolver.isPinchLocked());
    EXPECT_FALSE(resolver.resolvePinch(0.40, 0.32));
}

// With a 350 ms cooldown, 10.2 comes only 200 ms after 10.0. It is rejected and leaves the last
// timestamp at 10.0. The swipe at 10.4 comes 400 ms after 10.0, so it is accepted and becomes the
// new reference. After reset the reference is 0, so 10.5 passes.
TEST(GestureConflictResolverTests, SwipeCooldownCountsFromTheLastAcceptedSwipe) {
    GestureConflictResolver resolver;
    EXPECT_TRUE(resolver.canExecuteSwipe(10.0, 350));
    EXPECT_FALSE(resolver.canExecuteSwipe(10.2, 350));
    EXPECT_EQ(resolver.lastSwipeTimestamp(), 10.0);
    EXPECT_TRUE(resolver.canExecuteSwipe(10.4, 350));
    EXPECT_EQ(resolver.lastSwipeTimestamp(), 10.4);
    resolver.reset();
    EXPECT_EQ(resolver.lastSwipeTimestamp(), 0);
    EXPECT_TRUE(resolver.canExecuteSwipe(10.5, 350));
}

}  // namespace
}  // namespace vanto
