/*
 * Tests SwipeTracker on its own. observe builds an open-hand phase from pose frames,
 * shouldEvaluate says whether a swipe may be judged at a given time, and evaluate judges motion
 * from GestureHistory samples against the settings. The GestureConflictResolver keeps the last
 * swipe time across evaluations. The swipe helper creates a four-finger phase and a two-sample
 * history, so velocity is one displacement over one interval. Captured DebugLog lines check each
 * accept or reject reason, and UserDefaults points at a temporary file.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Configuration/VantoSettings.h"
#include "Gestures/GestureConflictResolver.h"
#include "Gestures/GestureHistory.h"
#include "Gestures/SwipeTracker.h"
#include "Utilities/DebugLog.h"
#include "Utilities/UserDefaults.h"
#include "support/DebugLogCapture.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryDirectory;
using Pose = ExtendedFingerState;

// A hand reduced to the two joints the tracker measures, at binary-exact positions.
HandSkeleton knuckleAt(double x, double y) {
    HandSkeleton skeleton;
    // The wrist sits 0.125 below the knuckle, so both joints move with the same velocity.
    skeleton.joints.insert(HandJoint{HandJointName::wrist, x, y - 0.125, 0.9f});
    skeleton.joints.insert(HandJoint{HandJointName::middleMCP, x, y, 0.9f});
    return skeleton;
}

class SwipeTrackerTests : public ::testing::Test {
protected:
    void SetUp() override {
        // Anything the code under test persists goes to the temporary directory.
        UserDefaults::standard().setFilePath(dir_ / "defaults.json");
        settings_.swipeVelocityThreshold = 0.55;
        settings_.swipeCooldownMs = 350;
    }

    /// A four-finger open hand held long enough to swipe at `end`, then a knuckle moving at `velocity` for
    /// `seconds` up to `end` (binary-exact numbers keep the ties exact).
    std::optional<SwipeTracker::Result> swipe(double end, Point velocity, double seconds = 0.125) {
        // Frames at end − 0.25, end − 0.125 and end give a phase 0.25 s long, past the 0.1 s
        // minimum.
        for (double t = end - 0.25; t <= end; t += 0.125) tracker_.observe(Pose::fourFingers, t);
        // Only the two samples below remain. For example, velocity (−0.9, 0.5) over 0.125 s puts
        // the second knuckle at (0.3875, 0.5625).
        history_.clear();
        history_.add(knuckleAt(0.5, 0.5), end - seconds);
        history_.add(knuckleAt(0.5 + velocity.x * seconds, 0.5 + velocity.y * seconds), end);
        EXPECT_TRUE(tracker_.shouldEvaluate(end));
        return tracker_.evaluate(history_.samples().back().skeleton, history_, settings_, end, resolver_);
    }

    /// The log's lines without their time stamps; also forgets them.
    std::vector<std::string> takeLogLines() { return log_.takeLines(); }

    TemporaryDirectory dir_;
    testing::DebugLogCapture log_;
    VantoSettings settings_;
    GestureHistory history_{0.5};
    GestureConflictResolver resolver_;
    SwipeTracker tracker_;
};

TEST_F(SwipeTrackerTests, DirectionSpeedAndDistanceRules) {
    struct Case {
        const char* name;
        Point velocity;
        double seconds;
        double threshold;
        std::optional<SwipeDirection> direction;
        std::string log;
    };
    // For the first case the distance is √(0.1125² + 0.0625²) ≈ 0.129, and the speed is 0.129 /
    // 0.125 ≈ 1.03. The logged vx has the opposite sign of the image-space x velocity.
    const Case cases[] = {
        {"right (x shrinks)", {-0.9, 0.5}, 0.125, 0.55, SwipeDirection::right,
         "swipe-accept right fingers=4 dist=0.129 speed=1.03"},
        {"tie counts as horizontal", {0.75, 0.5}, 0.125, 0.55, SwipeDirection::left,
         "swipe-accept left fingers=4 dist=0.113 speed=0.90"},
        {"up", {0.0, 1.0}, 0.125, 0.55, SwipeDirection::up, "swipe-accept up fingers=4 dist=0.125 speed=1.00"},
        {"down", {0.25, -1.0}, 0.125, 0.55, SwipeDirection::down,
         "swipe-accept down fingers=4 dist=0.129 speed=1.03"},
        {"diagonal", {0.5, 0.6}, 0.125, 0.55, std::nullopt, "swipe-reject diagonal vx=-0.50 vy=0.60"},
        {"0.5 passes a 0.3 threshold (need 0.35)", {0.5, 0.0}, 0.140625, 0.3, SwipeDirection::left,
         "swipe-accept left fingers=4 dist=0.070 speed=0.50"},
        {"0.5 is slow for 0.55", {0.5, 0.0}, 0.140625, 0.55, std::nullopt,
         "swipe-reject slow dist=0.070 speed=0.50 need=0.55"},
        {"short, slow", {0.55, 0.0}, 0.125, 0.3, std::nullopt, ""},
        {"short, fast", {2.0, 0.0}, 0.03125, 0.3, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's swipe time and open phase, so no cooldown or return-stroke
        // rule carries over.
        resolver_.reset();
        tracker_.reset();
        settings_.swipeVelocityThreshold = c.threshold;
        const auto result = swipe(20.0, c.velocity, c.seconds);
        EXPECT_EQ(result ? std::optional(result->direction) : std::nullopt, c.direction);
        const auto lines = takeLogLines();
        // A judged case logs exactly one line.
        EXPECT_EQ(lines, c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log});
    }
}

TEST_F(SwipeTrackerTests, ReturnStrokeIsRejectedBeforeTheCooldown) {
    ASSERT_EQ(swipe(20.0, {0.8, 0.0})->direction, SwipeDirection::left);
    // The rejection leaves the resolver's swipe time at 20.0, so the cooldown still counts from
    // the accepted swipe.
    EXPECT_FALSE(swipe(20.25, {-0.8, 0.0}));  // right, 0.25 s later
    EXPECT_EQ(resolver_.lastSwipeTimestamp(), 20.0);
    // 0.375 s is past the 350 ms cooldown set in SetUp.
    EXPECT_EQ(swipe(20.375, {-0.8, 0.0})->direction, SwipeDirection::right);  // 0.375 s: past both
    const auto lines = takeLogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "swipe-reject return-stroke right");
}

TEST_F(SwipeTrackerTests, SameDirectionInsideTheCooldownIsRejected) {
    ASSERT_TRUE(swipe(20.0, {0.0, -0.8}));
    // 0.25 s is inside the 350 ms cooldown.
    EXPECT_FALSE(swipe(20.25, {0.0, -0.8}));
    EXPECT_EQ(resolver_.lastSwipeTimestamp(), 20.0);
    EXPECT_TRUE(swipe(20.375, {0.0, -0.8}));
    const auto lines = takeLogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "swipe-reject cooldown");
}

TEST_F(SwipeTrackerTests, WristIsMeasuredWithoutAKnuckle) {
    HandSkeleton from, to;
    from.joints.insert(HandJoint{HandJointName::wrist, 0.5, 0.5, 0.9f});
    // 0.125 over the 0.125 s between samples is 1.0 per second upwards, above the 0.55 threshold.
    to.joints.insert(HandJoint{HandJointName::wrist, 0.5, 0.625, 0.9f});
    for (double t = 19.75; t <= 20.0; t += 0.125) tracker_.observe(Pose::threeFingers, t);
    history_.add(from, 19.875);
    history_.add(to, 20.0);
    const auto result = tracker_.evaluate(to, history_, settings_, 20.0, resolver_);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->direction, SwipeDirection::up);
    EXPECT_EQ(result->fingers, 3);
}

TEST_F(SwipeTrackerTests, OpenPhaseAndFingerPeak) {
    // Four fingers at 11.0, three from 11.125 on: the peak stays 4 until a three-finger frame comes more than
    // 0.25 s after the last four-finger frame.
    tracker_.observe(Pose::fourFingers, 11.0);
    EXPECT_FALSE(tracker_.shouldEvaluate(11.0));
    tracker_.observe(Pose::threeFingers, 11.0625);
    EXPECT_FALSE(tracker_.shouldEvaluate(11.0625));  // open for less than 0.1 s
    tracker_.observe(Pose::threeFingers, 11.125);
    EXPECT_TRUE(tracker_.shouldEvaluate(11.125));
    tracker_.observe(Pose::threeFingers, 11.25);
    history_.add(knuckleAt(0.5, 0.5), 11.125);
    history_.add(knuckleAt(0.5, 0.625), 11.25);
    // 11.25 is exactly 0.25 s after the four-finger frame, not more, so the peak is still 4.
    EXPECT_EQ(tracker_.evaluate(knuckleAt(0.5, 0.625), history_, settings_, 11.25, resolver_)->fingers, 4);
    tracker_.observe(Pose::threeFingers, 11.3125);  // 0.3125 s after the four-finger frame

    // Starts a new phase, which again needs 0.1 s before evaluation.
    tracker_.restartOpenPhase(11.3125);
    EXPECT_FALSE(tracker_.shouldEvaluate(11.3125));  // another 0.1 s of open hand first
    tracker_.observe(Pose::threeFingers, 11.375);
    tracker_.observe(Pose::threeFingers, 11.4375);
    EXPECT_TRUE(tracker_.shouldEvaluate(11.4375));
    history_.clear();
    history_.add(knuckleAt(0.5, 0.625), 11.3125);
    history_.add(knuckleAt(0.5, 0.75), 11.4375);
    // 11.3125 is more than 0.25 s after the four-finger frame, so the peak has fallen to 3.
    EXPECT_EQ(tracker_.evaluate(knuckleAt(0.5, 0.75), history_, settings_, 12.0, resolver_)->fingers, 3);

    // Closed frames: within 0.25 s of the last open one nothing changes, later ones end the phase.
    tracker_.observe(Pose::twoFingers, 11.625);
    // 11.625 is 0.1875 s after the last open frame at 11.4375; 11.75 would be 0.3125 s after.
    EXPECT_TRUE(tracker_.shouldEvaluate(11.625));
    EXPECT_FALSE(tracker_.shouldEvaluate(11.75));  // last open frame too old
    tracker_.observe(Pose::twoFingers, 11.75);
    tracker_.observe(Pose::fourFingers, 11.8125);
    tracker_.observe(Pose::fourFingers, 11.875);
    // The closed frame at 11.75 ended the phase; 11.875 is only 0.0625 s into the one begun at
    // 11.8125.
    EXPECT_FALSE(tracker_.shouldEvaluate(11.875));  // a new phase began at 11.8125
    tracker_.reset();
    EXPECT_FALSE(tracker_.shouldEvaluate(11.875));
}

TEST_F(SwipeTrackerTests, NothingIsLoggedWithTheLogSwitchedOff) {
    ScopedEnvironment off(DebugLog::kEnvironmentVariable, nullptr);
    // Makes DebugLog read the now-unset variable again rather than a switch set by an earlier
    // test.
    DebugLog::resetSwitchForTesting();
    // A diagonal rejection and then an accepted swipe, each of which logs a line when the switch
    // is on.
    EXPECT_FALSE(swipe(20.0, {0.5, 0.625}));
    EXPECT_TRUE(swipe(20.5, {0.0, 1.0}));
    EXPECT_TRUE(takeLogLines().empty());
}

}  // namespace
}  // namespace vanto
