/*
 * Tests three pointer-motion parts. CoordinateMapper maps a normalized joint inside an active
 * region of the picture onto a screen frame, mirrored left to right, flipped top to bottom, scaled
 * by sensitivity, clamped, and held inside a dead zone around the previous point. MotionSmoother
 * is a One Euro filter whose cutoff rises with filtered speed. The trackpad controller moves the
 * cursor by fingertip displacement times a gain, damped as a pinch approaches and held during one,
 * starting from the cursor position set on a RecordingInput.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "support/RecordingInput.h"
#include "Utilities/CoordinateMapper.h"
#include "Utilities/CursorAcceleration.h"
#include "Utilities/MotionSmoother.h"
#include "Utilities/TrackpadMotionController.h"

namespace vanto {
namespace {

using testing::RecordingInput;

constexpr Rect kFrame{0, 0, 800, 500};
constexpr Rect kWideFrame{0, 0, 1440, 900};

void expectNear(ScreenPoint actual, ScreenPoint expected, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// --- direct-pointer mapping ---

TEST(CoordinateMapper, WorkedExampleMirrorsRegionScalesAndOverscans) {
    const CoordinateMapper mapper;
    // A joint 0.2 left of centre lands 246.857 right of centre, and one 0.1 above lands 77.143
    // above; both come to 1.5429 frame sizes per unit of offset, the same scale on both axes.
    expectNear(mapper.mapToScreen({0.3, 0.6}, std::nullopt, kFrame, 1.0), {646.857142857, 172.857142857});
}

TEST(CoordinateMapper, RegionCentreMapsToFrameCentreForEverySensitivity) {
    const CoordinateMapper mapper;
    const Rect frame{100, 50, 800, 500};  // an offset frame keeps its origin
    for (double sensitivity : {0.5, 1.0, 2.0, 4.0}) {
        // Sensitivity scales offsets from the region centre, so the centre stays fixed: origin
        // (100, 50) plus half of (800, 500).
        expectNear(mapper.mapToScreen({0.5, 0.5}, std::nullopt, frame, sensitivity), {500, 300});
    }
}

TEST(CoordinateMapper, EdgesMirrorAndClamp) {
    const CoordinateMapper mapper;
    struct Case {
        NormalizedPoint joint;
        double sensitivity;
        ScreenPoint expected;
    };
    const Case cases[] = {
        {{0.0, 0.5}, 1.0, {800, 250}},    // left of the picture lands on the right edge
        {{0.5, 1.0}, 1.0, {400, 0}},      // top of the picture lands on the top edge
        {{1.0, 0.0}, 1.0, {0, 500}},      // outside the region: clamped to the opposite corner
        {{0.2, 0.75}, 4.0, {800, 0}},     // sensitivity 4 reaches the edges early
        {{0.7, 0.35}, 4.0, {0, 500}},
    };
    // Results are clamped to the frame, so any point mapped past an edge stays on that edge.
    for (const auto& c : cases) {
        expectNear(mapper.mapToScreen(c.joint, std::nullopt, kFrame, c.sensitivity), c.expected);
    }
}

TEST(CoordinateMapper, DegenerateRegionCountsAsMinimumSize) {
    CoordinateMapper mapper;
    // A zero-size region at (0.5, 0.5); mirroring and flipping turn the joint 0.495 into 0.505 on
    // both axes.
    mapper.activeRegion = {0.5, 0.5, 0.0, 0.0};
    // u = 0.505 lies half the minimum width into the region: the centre.
    expectNear(mapper.mapToScreen({0.495, 0.495}, std::nullopt, kFrame, 1.0), {400, 250});
}

TEST(CoordinateMapper, DeadZoneHoldsThePreviousPointInsideItsRadius) {
    CoordinateMapper mapper;
    const ScreenPoint centre{720, 450};
    const NormalizedPoint joint{0.5, 0.5};  // maps to the centre of the wide frame
    // radius on a 1440-wide frame: 4.32 points
    EXPECT_EQ(mapper.mapToScreen(joint, ScreenPoint{centre.x + 4, centre.y}, kWideFrame, 1.0), (ScreenPoint{724, 450}));
    // The 4-point offset above was inside the 4.32 radius, so the previous point came back
    // unchanged; 5 points is outside, so the fresh mapping wins.
    expectNear(mapper.mapToScreen(joint, ScreenPoint{centre.x + 5, centre.y}, kWideFrame, 1.0), centre);
    // With no previous point there is nothing to hold.
    expectNear(mapper.mapToScreen(joint, std::nullopt, kWideFrame, 1.0), centre);
    // A zero radius turns holding off; even a 0.01-point difference gives the new mapping.
    mapper.deadZoneRadius = 0;
    expectNear(mapper.mapToScreen(joint, ScreenPoint{centre.x + 0.01, centre.y}, kWideFrame, 1.0), centre);
}

// --- One Euro smoothing ---

// The smoothing factor of a first-order low-pass filter with cutoff `hertz` sampled every `dt` s.
double alpha(double hertz, double dt) {
    const double tau = 1.0 / (2.0 * M_PI * hertz);
    // Equal to dt / (dt + tau); at 1 Hz and 30 samples per second this is about 0.1731.
    return 1.0 / (1.0 + tau / dt);
}

TEST(MotionSmoother, FollowsTheOneEuroDefinition) {
    // Arguments are minCutoff, beta and dCutoff, as the getters in the reset test show.
    MotionSmoother smoother(1.0, 0.007, 1.0);
    const double dt = 1.0 / 30;
    EXPECT_EQ(smoother.filter({100, 200}, 10.0), (ScreenPoint{100, 200}));  // first sample passes through

    // Second sample: the speed filter is empty, so the raw speed is its estimate.
    const double speed2 = (110 - 100) / dt;
    // The cutoff grows with speed: 10 px over 1/30 s is 300 px/s, so 1 + 0.007 * 300 = 3.1 Hz.
    const double a2 = alpha(1.0 + 0.007 * speed2, dt);
    const double x2 = a2 * 110 + (1 - a2) * 100;
    expectNear(smoother.filter({110, 200}, 10.0 + dt), {x2, 200}, 1e-9);

    // Third sample: the speed estimate is itself low-pass filtered at dCutoff.
    const double rawSpeed3 = (130 - x2) / dt;
    // The raw speed is measured from the filtered x2, not from the raw 110.
    const double ad = alpha(1.0, dt);
    const double speed3 = ad * rawSpeed3 + (1 - ad) * speed2;
    const double a3 = alpha(1.0 + 0.007 * speed3, dt);
    expectNear(smoother.filter({130, 200}, 10.0 + 2 * dt), {a3 * 130 + (1 - a3) * x2, 200}, 1e-9);
}

TEST(MotionSmoother, WithoutBetaIsAPlainLowPassFilter) {
    // With beta 0 the cutoff stays at minCutoff whatever the speed.
    MotionSmoother smoother(1.0, 0.0, 1.0);
    smoother.filter({0, 0}, 1.0);
    const ScreenPoint second = smoother.filter({100, -100}, 1.0 + 1.0 / 30);
    EXPECT_NEAR(alpha(1.0, 1.0 / 30), 0.1731, 1e-4);
    // From the origin each coordinate moves alpha of the way: about 17.31 and -17.31.
    expectNear(second, {100 * alpha(1.0, 1.0 / 30), -100 * alpha(1.0, 1.0 / 30)}, 1e-9);
}

TEST(MotionSmoother, EqualOrEarlierTimestampsCountAsOneMillisecond) {
    for (double secondTime : {5.0, 4.0}) {
        MotionSmoother smoother(1.0, 0.0, 1.0);
        smoother.filter({0, 0}, 5.0);
        const ScreenPoint second = smoother.filter({10, 0}, secondTime);
        // A zero or negative interval becomes 0.001 s, and alpha is then about 0.006, so the
        // output barely leaves 0.
        EXPECT_NEAR(second.x, 10 * alpha(1.0, 0.001), 1e-9);
        EXPECT_LT(second.x, 0.1);
    }
}

TEST(MotionSmoother, ResetEmptiesTheMemoriesButKeepsTheParameters) {
    MotionSmoother smoother(2.0, 0.5, 3.0);
    smoother.filter({0, 0}, 1.0);
    smoother.filter({50, 50}, 1.1);
    smoother.reset();
    // After reset the next sample passes through unfiltered, like a first sample.
    EXPECT_EQ(smoother.filter({300, 400}, 1.2), (ScreenPoint{300, 400}));
    EXPECT_EQ(smoother.minCutoff(), 2.0);
    EXPECT_EQ(smoother.beta(), 0.5);
    EXPECT_EQ(smoother.dCutoff(), 3.0);
}

TEST(MotionSmoother, ResetFromAnotherThreadLandsBetweenSamples) {
    // The frame thread filters without pause while this thread resets; every output must stay
    // finite.
    MotionSmoother smoother(1.0, 0.007, 1.0);
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        double t = 0;
        for (int i = 0; !stop; ++i) {
            const ScreenPoint out = smoother.filter({double(i % 100), double(i % 50)}, t += 1.0 / 30);
            ASSERT_TRUE(std::isfinite(out.x) && std::isfinite(out.y));
        }
    });
    for (int i = 0; i < 2000; ++i) smoother.reset();
    stop = true;
    frames.join();
    smoother.reset();
    // Even a huge jump in time passes straight through after reset.
    EXPECT_EQ(smoother.filter({12, 34}, 1e6), (ScreenPoint{12, 34}));
}

// --- trackpad motion ---

TEST(CursorAcceleration, GainCurveIsContinuousAndCapped) {
    using cursor_acceleration::adaptiveGain;
    // The gain is linear from 0.55 at speed 0 to 1.0 at 12 and on to 1.5 at 50, then climbs 1/45
    // per unit to its cap of 3.2, reached at 126.5.
    const std::pair<double, double> cases[] = {{0, 0.55}, {6, 0.775}, {12, 1.0}, {31, 1.25},
                                               {50, 1.5}, {95, 2.5}, {126.5, 3.2}, {1000, 3.2}};
    for (const auto& [speed, gain] : cases) EXPECT_NEAR(adaptiveGain(speed), gain, 1e-9) << speed;
    // Continuity is checked at the two knees, 12 and 50.
    EXPECT_NEAR(adaptiveGain(12 - 1e-9), adaptiveGain(12), 1e-6);
    EXPECT_NEAR(adaptiveGain(50 - 1e-9), adaptiveGain(50), 1e-6);
}

class TrackpadMotionTest : public ::testing::Test {
protected:
    // Anchors at the recorded cursor and returns where it anchored.
    ScreenPoint anchor(NormalizedPoint fingertip = {0.5, 0.5}) { return update(fingertip); }
    ScreenPoint update(NormalizedPoint fingertip, bool adaptive = false, double ratio = 1.0, bool pinching = false,
                       bool dragging = false, double sensitivity = 1.0) {
        // Fixture defaults: no adaptation, pinch ratio 1, no pinch or drag, sensitivity 1.
        return motion.update(fingertip, sensitivity, kWideFrame, adaptive, ratio, pinching, dragging);
    }

    // The cursor position set here is what the first update anchors at.
    RecordingInput input;
    TrackpadMotionController motion{0.002};
};

TEST_F(TrackpadMotionTest, WorkedExampleWithAdaptiveGain) {
    input->setCursorPosition(ScreenPoint{700, 400});
    EXPECT_EQ(anchor(), (ScreenPoint{700, 400}));
    // The fingertip moves 0.01 left, and the cursor moves right; 0.01 of 1440 is 14.4 points,
    // which sensitivity 1.15 and the adaptive gain turn into about 36.79.
    expectNear(motion.update({0.49, 0.5}, 1.15, kWideFrame, true, 1.0, false, false), {700 + 36.7923, 400}, 1e-3);
}

TEST_F(TrackpadMotionTest, FirstUpdateAnchorsAtTheClampedOrSubstitutedCursor) {
    struct Case {
        std::optional<ScreenPoint> cursor;
        ScreenPoint expected;
    };
    const Case cases[] = {
        {ScreenPoint{2000, -50}, {1439, 0}},  // clamped into [minX, maxX - 1] × [minY, maxY - 1]
        {ScreenPoint{0.5, 0.8}, {720, 450}},  // (≤ 1, ≤ 1) counts as unknown: the frame's centre
        {std::nullopt, {720, 450}},     // unreadable and nothing posted yet: the display's centre
    };
    for (const auto& c : cases) {
        input->setCursorPosition(c.cursor);
        // After reset the next update anchors again.
        motion.reset();
        EXPECT_EQ(anchor({0.9, 0.1}), c.expected);
        // Repeating the same fingertip gives no displacement, so the cursor stays at the anchor.
        EXPECT_EQ(update({0.9, 0.1}), c.expected);  // no fingertip motion yet
    }
}

TEST_F(TrackpadMotionTest, JitterInsideTheDeadZoneIsDroppedNotAccumulated) {
    const ScreenPoint start = anchor();
    // A 0.0019 step is under the controller's 0.002 threshold and leaves the cursor where it is.
    EXPECT_EQ(update({0.5019, 0.5}), start);
    // This is measured from 0.5019, not from 0.5, so it is again only 0.0019: dropped steps still
    // move the reference.
    EXPECT_EQ(update({0.5038, 0.5}), start);
    // The 0.01 step from 0.5038 moves the cursor 1440 * 0.01 * 1.8 = 25.92 points left.
    expectNear(update({0.5138, 0.5}), {start.x - 1440 * 0.01 * 1.8, start.y}, 1e-6);
}

TEST_F(TrackpadMotionTest, GainWithoutAdaptationIsSensitivityTimesOnePointEight) {
    for (double ratio : {0.6, 1.0}) {
        motion.reset();
        const ScreenPoint start = anchor();
        const ScreenPoint moved = update({0.45, 0.52}, false, ratio, false, false, 1.5);
        // 0.05 left gives +1440 * 0.05 * 2.7 = 194.4 points and 0.02 up gives -900 * 0.02 * 2.7 =
        // -48.6; ratios 0.6 and 1.0 give the same result.
        expectNear(moved, {start.x + 1440 * 0.05 * 1.5 * 1.8, start.y - 900 * 0.02 * 1.5 * 1.8});
    }
}

TEST_F(TrackpadMotionTest, PinchApproachDampsUnlessDragging) {
    struct Case {
        double ratio;
        bool dragging;
        double factor;
    };
    // Damping by pinch ratio: 0.45 halves the motion, 0.336 and below give 0.12, 0.6 and above
    // give none, and dragging turns damping off.
    const Case cases[] = {{0.45, false, 0.5}, {0.336, false, 0.12}, {0.2, false, 0.12},
                          {0.6, false, 1.0},  {0.2, true, 1.0}};
    for (const auto& c : cases) {
        motion.reset();
        const ScreenPoint start = anchor();
        const ScreenPoint moved = update({0.49, 0.5}, false, c.ratio, false, c.dragging);
        EXPECT_NEAR(moved.x - start.x, 1440 * 0.01 * 1.8 * c.factor, 1e-6) << c.ratio;
    }
}

TEST_F(TrackpadMotionTest, PinchHoldsTheCursorAndMotionResumesWithoutAJump) {
    const ScreenPoint start = anchor();
    // While pinching, the cursor stays at the anchor however the fingertip moves.
    EXPECT_EQ(update({0.40, 0.40}, false, 0.2, true), start);
    EXPECT_EQ(update({0.30, 0.30}, false, 0.2, true), start);
    // The pinch ends at (0.30, 0.30): the next displacement is measured from there.
    expectNear(update({0.29, 0.30}), {start.x + 1440 * 0.01 * 1.8, start.y});
}

TEST_F(TrackpadMotionTest, LargeMotionIsCappedAndStaysOnTheFrame) {
    input->setCursorPosition(ScreenPoint{720, 450});
    anchor();
    const ScreenPoint moved = update({0.45, 0.5}, true);  // Δ = 129.6 points: gain at its cap of 3.2
    // The capped gain of 3.2 times 129.6 points is 414.72 points past 720.
    EXPECT_NEAR(moved.x - 720, 129.6 * 3.2, 1e-6);
    // Far moves are clamped to [0, 1439] × [0, 899], the last pixels inside the frame.
    EXPECT_EQ(update({0.0, 1.0}, true), (ScreenPoint{1439, 0}));
    EXPECT_EQ(update({1.0, 0.0}, true), (ScreenPoint{0, 899}));
}

TEST_F(TrackpadMotionTest, ResetReferenceTakesTheRealCursorAndTheGivenPoint) {
    anchor();
    update({0.4, 0.5});
    input->setCursorPosition(ScreenPoint{100, 200});
    // This re-anchors at the cursor (100, 200) and measures from (0.7, 0.7), so a 0.01 step left
    // then adds 25.92 points.
    motion.resetReference(NormalizedPoint{0.7, 0.7});
    expectNear(update({0.69, 0.7}), {100 + 1440 * 0.01 * 1.8, 200});
}

}  // namespace
}  // namespace vanto
