/*
 * Tests GestureStateMachine by feeding it synthetic hand frames and checking the
 * RecognizedGestureState it returns for each one, mostly as run-length strings from runLengths.
 * The machine holds a GestureHistory and a GestureConflictResolver by reference. Samples, the
 * swipe clock and the last click therefore carry over between calls on the same machine.
 * Table-driven cases use a FreshMachine each. The fixture's machine also gets a cursor provider,
 * which supplies the zoom anchor. The last test replays frames while other threads read the same
 * machine.
 */
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Configuration/VantoSettings.h"
#include "Gestures/GestureConflictResolver.h"
#include "Gestures/GestureHistory.h"
#include "Gestures/GestureStateMachine.h"
#include "support/FrameSequence.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

using testing::FrameSequence;
using testing::runLengths;
using testing::SyntheticHand;

// Cursor position that the fixture's provider returns; Zooming states on machine_ anchor here.
constexpr ScreenPoint kCursor{640, 400};

SyntheticHand pointer() { return SyntheticHand().pointing().at(0.5, 0.3); }
SyntheticHand pinch(double ratio = 0.1) { return pointer().thumbIndexPinch(ratio); }
SyntheticHand twoFingers() { return SyntheticHand().twoFingers().at(0.5, 0.3); }
// A fist with a thumb–middle pinch from the ring side reads as zooming, not as a thumb–index pinch
// (see the builder test).
SyntheticHand zoomPose(double ratio) { return SyntheticHand().fist().at(0.5, 0.3).thumbMiddlePinchFromRingSide(ratio); }

// A frame without a primary hand is passed as null, which the machine treats as tracking loss.
std::vector<RecognizedGestureState> classify(GestureStateMachine& machine, const FrameSequence& frames,
                                             const VantoSettings& settings = {}) {
    std::vector<RecognizedGestureState> states;
    for (const HandPoseResult& frame : frames.results()) {
        states.push_back(machine.process(frame.primaryHand ? &*frame.primaryHand : nullptr, settings, frame.timestamp));
    }
    return states;
}

/// A machine with its own history and resolver.
struct FreshMachine {
    // Same history argument as the fixture's, so each case sees the same history behaviour as
    // machine_. No cursor provider is given.
    GestureHistory history{0.5};
    GestureConflictResolver resolver;
    GestureStateMachine machine{history, resolver};
};

class GestureStateMachineTests : public ::testing::Test {
protected:
    std::vector<RecognizedGestureState> run(const FrameSequence& frames) { return classify(machine_, frames, settings_); }
    // Run-length form, for example "pointing*3 pinchPending*10"; a state without a count lasts one
    // frame.
    std::string runs(const FrameSequence& frames) { return runLengths(run(frames)); }

    VantoSettings settings_;
    GestureHistory history_{0.5};
    GestureConflictResolver resolver_;
    // Returns the same point on every call, so zoom anchors can be compared exactly.
    GestureStateMachine machine_{history_, resolver_, [] { return std::optional(kCursor); }};
};

TEST_F(GestureStateMachineTests, TheBuilderPosesReadAsIntended) {
    EXPECT_EQ(pointer().build().fingerPoseState(), ExtendedFingerState::oneFinger);
    EXPECT_TRUE(pinch().build().isThumbIndexPinching());
    EXPECT_EQ(twoFingers().build().fingerPoseState(), ExtendedFingerState::twoFingers);
    const HandSkeleton rightClick = twoFingers().thumbMiddlePinchFromRingSide(0.2).build();
    EXPECT_FALSE(rightClick.isThumbIndexPinching());
    EXPECT_EQ(rightClick.fingerPoseState(), ExtendedFingerState::twoFingers);
    EXPECT_TRUE(zoomPose(0.3).build().isThumbMiddleZooming());
    EXPECT_FALSE(zoomPose(0.3).build().isThumbIndexPinching());
}

TEST_F(GestureStateMachineTests, TransitionSequences) {
    struct Case {
        const char* name;
        FrameSequence frames;
        const char* expected;
    };
    // Index and ring are extended, so the builder's pinch test does not fire and only the ratio
    // latch decides.
    const SyntheticHand oddPinch = SyntheticHand().extended({Finger::index, Finger::ring}).at(0.5, 0.3);
    // Each expectation accounts for every frame. For example, the first case has 3 + 10 + 3 frames
    // and gives 3 + 10 + 1 + 2 states, because the first release frame itself reports leftClicked.
    const Case cases[] = {
        {"held pinch clicks on release", FrameSequence().hold(pointer(), 3).hold(pinch(), 10).hold(pointer(), 3),
         "pointing*3 pinchPending*10 leftClicked pointing*2"},
        {"0.010 within 150 ms stays pending",
         FrameSequence().hold(pinch(), 1).move(pinch(), 0.010, 0, 4).hold(pointer().moved(0.01, 0), 1),
         "pinchPending*5 leftClicked"},
        {"0.010 after 200 ms drags until release, which points",
         FrameSequence().hold(pinch(), 7).move(pinch(), 0.010, 0, 1).hold(pinch().moved(0.010, 0), 3)
             .hold(pointer(), 2),
         "pinchPending*7 dragging*4 pointing*2"},
        {"pinch latch: engages at 0.30, holds at 0.40, lets go at 0.44 (pinch test off: ring extended)",
         FrameSequence().hold(SyntheticHand(oddPinch).thumbIndexPinch(0.5), 1)
             .hold(SyntheticHand(oddPinch).thumbIndexPinch(0.30), 2)
             .hold(SyntheticHand(oddPinch).thumbIndexPinch(0.40), 3)
             .hold(SyntheticHand(oddPinch).thumbIndexPinch(0.44), 1),
         "pointing pinchPending*5 leftClicked"},
        {"tracking lost mid-pinch: no click", FrameSequence().hold(pinch(), 5).noHand(1).hold(pointer(), 3),
         "pinchPending*5 idle pointing*3"},
        {"no wrist counts as tracking lost",
         FrameSequence().hold(pinch(), 5).hold(pointer().without({HandJointName::wrist}), 1).hold(pointer(), 1),
         "pinchPending*5 idle pointing"},
        {"right click on every frame of a held thumb-middle pinch",
         FrameSequence().hold(twoFingers(), 1).hold(twoFingers().thumbMiddlePinchFromRingSide(0.2), 4)
             .hold(twoFingers(), 1),
         "scrolling rightClicked*4 scrolling"},
        {"fist, three and four fingers are idle",
         FrameSequence().hold(SyntheticHand().fist(), 2).hold(SyntheticHand().threeFingers(), 2)
             .hold(SyntheticHand().openPalm(), 2).hold(pointer(), 1),
         "idle*6 pointing"},
        {"zoom ends when the index finger is extended",
         FrameSequence().hold(zoomPose(0.3), 3).hold(pointer(), 1), "zooming*3 pointing"},
        {"a pinch takes over a zoom", FrameSequence().hold(zoomPose(0.3), 2).hold(pinch(), 1),
         "zooming*2 pinchPending"},
    };
    for (const Case& c : cases) {
        // A new machine per case keeps one case's history, clicks and swipe clock out of the next.
        FreshMachine fresh;
        EXPECT_EQ(runLengths(classify(fresh.machine, c.frames)), c.expected) << c.name;
    }
}

TEST_F(GestureStateMachineTests, PinchPayloadsUseTheStartPoint) {
    // The click and pending payloads report the point where the pinch began, not where the index
    // tip has drifted to.
    const NormalizedPoint start = pinch().indexTip();
    const auto states = run(FrameSequence().hold(pinch(), 1).move(pinch(), 0.004, 0, 3).hold(pointer(), 1));
    ASSERT_EQ(states.size(), 5u);
    EXPECT_EQ(states[0], RecognizedGestureState(gesture::PinchPending{start, 0}));
    const auto& later = std::get<gesture::PinchPending>(states[3]);
    EXPECT_EQ(later.normalizedPoint, start);
    // states[3] comes three frames after the first pinch frame, and frames are 1/30 s apart.
    EXPECT_NEAR(later.duration, 3.0 / 30, 1e-9);
    EXPECT_EQ(states[4], RecognizedGestureState(gesture::LeftClicked{start}));
    // The click time is that of the release frame, the fifth frame, 4/30 s after the start.
    EXPECT_EQ(machine_.lastClickTimestamp(), FrameSequence().pause(4.0 / 30).nextTime());
}

TEST_F(GestureStateMachineTests, DoubleClickWindow) {
    // Releases 0.3 s apart with a 380 ms window: left, double, then left again; 0.4 s apart: left, left.
    FrameSequence close;
    // Each cycle is 3 pinch frames and 6 pointer frames, 9/30 = 0.3 s. After a double click the
    // next release is a plain left click again.
    for (int i = 0; i < 3; ++i) close.hold(pinch(), 3).hold(pointer(), 6);
    EXPECT_EQ(runs(close), "pinchPending*3 leftClicked pointing*5 pinchPending*3 doubleClicked pointing*5 "
                           "pinchPending*3 leftClicked pointing*5");
    EXPECT_GT(machine_.lastClickTimestamp(), 0);

    // Starting at 20 s keeps the earlier releases far outside the window. Twelve-frame cycles put
    // releases 0.4 s apart.
    FrameSequence apart(20.0);
    for (int i = 0; i < 2; ++i) apart.hold(pinch(), 3).hold(pointer(), 9);
    EXPECT_EQ(runs(apart), "pinchPending*3 leftClicked pointing*8 pinchPending*3 leftClicked pointing*8");
}

TEST_F(GestureStateMachineTests, ZoomBandAndExit) {
    // Each ratio is measured from the last reported one. 0.304 − 0.30 = 0.004, and 0.40 − 0.304 =
    // 0.096. 0.46 exceeds 0.45 and ends the zoom.
    const double ratios[] = {0.30, 0.302, 0.304, 0.40, 0.46};
    FrameSequence frames;
    for (double r : ratios) frames.hold(zoomPose(r), 1);
    const auto states = run(frames);
    ASSERT_EQ(states.size(), 5u);
    EXPECT_EQ(states[0], RecognizedGestureState(gesture::Zooming{0, kCursor}));
    EXPECT_EQ(states[1], RecognizedGestureState(gesture::Zooming{0, kCursor}));  // 0.002 below the band, 0.30 kept
    EXPECT_NEAR(std::get<gesture::Zooming>(states[2]).scaleDelta, 0.004, 1e-6);
    EXPECT_EQ(std::get<gesture::Zooming>(states[2]).anchorPoint, kCursor);
    EXPECT_NEAR(std::get<gesture::Zooming>(states[3]).scaleDelta, 0.096, 1e-6);  // pose lost, still under 0.45
    EXPECT_EQ(states[4], RecognizedGestureState(gesture::Idle{}));
    EXPECT_TRUE(std::holds_alternative<GestureStateMachine::Idle>(machine_.currentState()));

    // Without a readable cursor the zoom anchors at (0, 0).
    GestureStateMachine blind(history_, resolver_, [] { return std::optional<ScreenPoint>(); });
    const HandSkeleton hand = zoomPose(0.3).build();
    EXPECT_EQ(blind.process(&hand, settings_, 30),
              RecognizedGestureState(gesture::Zooming{0, ScreenPoint{0, 0}}));
}

TEST_F(GestureStateMachineTests, ScrollAccumulatesBelowTheBand) {
    // 0.0008 a frame: reported once the accumulated motion passes 0.002 (every third frame), y up first.
    const auto states = run(FrameSequence().hold(twoFingers(), 1).move(twoFingers(), 0, 0.0048, 6));
    EXPECT_EQ(runLengths(states), "scrolling*7");
    const double expectedDeltaY[] = {0, 0, 0, 0.0024, 0, 0, 0.0024};
    for (std::size_t i = 0; i < states.size(); ++i) {
        const auto& s = std::get<gesture::Scrolling>(states[i]);
        EXPECT_NEAR(s.deltaY, expectedDeltaY[i], 1e-9) << i;
        EXPECT_NEAR(s.deltaX, 0, 1e-9) << i;
    }
    // A fist keeps the scroll point: back to two fingers 0.1 away reports the whole movement.
    const auto after = run(FrameSequence(11.0).hold(SyntheticHand().fist(), 2).hold(twoFingers().moved(0.1, 0.0048), 1));
    EXPECT_EQ(runLengths(after), "idle*2 scrolling");
    EXPECT_NEAR(std::get<gesture::Scrolling>(after[2]).deltaX, 0.1, 1e-9);
}

TEST_F(GestureStateMachineTests, Swipes) {
    struct Case {
        SyntheticHand hand;
        double dx, dy;
        std::optional<gesture::Swiping> swipe;
    };
    const SyntheticHand three = SyntheticHand().threeFingers().at(0.5, 0.3);
    const SyntheticHand four = SyntheticHand().openPalm().at(0.5, 0.3);
    // Negative dx means the hand moves towards smaller image x, which reports a right swipe;
    // positive dy reports up.
    const Case cases[] = {
        {three, -0.3, 0, gesture::Swiping{SwipeDirection::right, 3}},
        {three, 0.3, 0, gesture::Swiping{SwipeDirection::left, 3}},
        {three, 0, 0.3, gesture::Swiping{SwipeDirection::up, 3}},
        {three, 0, -0.3, gesture::Swiping{SwipeDirection::down, 3}},
        {four, -0.3, 0, gesture::Swiping{SwipeDirection::right, 4}},
        {four, 0.3, 0, gesture::Swiping{SwipeDirection::left, 4}},
        {four, 0, 0.3, gesture::Swiping{SwipeDirection::up, 4}},
        {four, 0, -0.3, gesture::Swiping{SwipeDirection::down, 4}},
        {four, 0.2, 0.2, std::nullopt},    // diagonal
        {four, 0.08, 0, std::nullopt},     // 0.3 per second: slow
    };
    for (const Case& c : cases) {
        FreshMachine fresh;
        // Held open for 0.13 s, then 0.27 s of motion, then held.
        FrameSequence frames;
        frames.hold(c.hand, 4).move(c.hand, c.dx, c.dy, 8).hold(SyntheticHand(c.hand).moved(c.dx, c.dy), 4);
        std::vector<gesture::Swiping> swipes;
        for (const auto& state : classify(fresh.machine, frames)) {
            if (const auto* s = std::get_if<gesture::Swiping>(&state)) swipes.push_back(*s);
            else EXPECT_TRUE(is<gesture::Idle>(state)) << caseName(state);
        }
        const auto expected = c.swipe ? std::vector{*c.swipe} : std::vector<gesture::Swiping>{};
        EXPECT_EQ(swipes, expected) << c.dx << ", " << c.dy << " with " << (c.hand.build().fingerPoseState() ==
                                                                           ExtendedFingerState::fourFingers ? 4 : 3);
    }
}

TEST_F(GestureStateMachineTests, ReturnStrokeAndCooldown) {
    const SyntheticHand open = SyntheticHand().openPalm().at(0.5, 0.3);
    // Left, then straight back within 0.3 s: the return stroke gives nothing; after a rest, a right swipe counts.
    FrameSequence frames;
    // Frames 0–3 hold, 4–9 swipe left, and 10–12 return in 0.1 s. Frames 13–22 rest, and 23–28
    // swipe right, which is why the indices are bounded below.
    frames.hold(open, 4).move(open, 0.3, 0, 6).move(SyntheticHand(open).moved(0.3, 0), -0.3, 0, 3)
        .hold(open, 10).move(open, -0.3, 0, 6);
    std::vector<std::pair<std::size_t, gesture::Swiping>> swipes;
    const auto states = run(frames);
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (const auto* s = std::get_if<gesture::Swiping>(&states[i])) swipes.emplace_back(i, *s);
    }
    ASSERT_EQ(swipes.size(), 2u) << runLengths(states);
    EXPECT_EQ(swipes[0].second.direction, SwipeDirection::left);
    EXPECT_LT(swipes[0].first, 10u);
    EXPECT_EQ(swipes[1].second.direction, SwipeDirection::right);
    EXPECT_GE(swipes[1].first, 23u);

    // Continuing the same motion after a swipe stays inside the cooldown.
    FreshMachine fresh;
    // Five frames give the open phase its 0.1 s. The swipe fires on frame 5, and the remaining
    // eight frames of the same motion stay idle.
    EXPECT_EQ(runLengths(classify(fresh.machine, FrameSequence().hold(open, 4).move(open, 0, 0.5, 10))),
              "idle*5 swiping idle*8");
}

TEST_F(GestureStateMachineTests, MovingHandGuard) {
    // An open hand drifting at 0.3 per second (too slow to swipe) that closes to two fingers while still moving
    // gives idle, not a scroll, for as long as the open phase lasts; a still hand scrolls at once.
    const SyntheticHand open = SyntheticHand().openPalm().at(0.5, 0.3);
    // The last open frame is index 5. Two-finger frames 6–12 fall within 7/30 s of it and stay
    // idle; frame 13, 8/30 s ≈ 0.27 s later, is the first to scroll.
    const auto moving = FrameSequence().move(open, 0.06, 0, 6).move(twoFingers().moved(0.06, 0), 0.1, 0, 10);
    EXPECT_EQ(runs(moving), "idle*13 scrolling*3");

    FreshMachine fresh;
    EXPECT_EQ(runLengths(classify(fresh.machine, FrameSequence().hold(open, 6).hold(twoFingers(), 3))),
              "idle*6 scrolling*3");
}

TEST_F(GestureStateMachineTests, TrackingLossForgetsEverything) {
    // Open frames start the swipe clock and pinch frames fill the history, so the tracking loss
    // below has something to clear.
    run(FrameSequence().hold(SyntheticHand().openPalm(), 5).hold(pinch(), 3));
    EXPECT_FALSE(history_.samples().empty());
    ASSERT_TRUE(resolver_.canExecuteSwipe(10.0, 350));  // the swipe clock runs
    // A null hand resets the shared history, the resolver's swipe timestamp and the machine's own
    // state in one call.
    EXPECT_EQ(machine_.process(nullptr, settings_, 10.5), RecognizedGestureState(gesture::Idle{}));
    EXPECT_TRUE(history_.samples().empty());
    EXPECT_EQ(resolver_.lastSwipeTimestamp(), 0);
    EXPECT_TRUE(std::holds_alternative<GestureStateMachine::Idle>(machine_.currentState()));
    // The open phase is gone too: open frames need 0.1 s again before a swipe is judged.
    EXPECT_EQ(runs(FrameSequence(10.6).move(SyntheticHand().openPalm(), 0.1, 0, 3)), "idle*3");
}

TEST_F(GestureStateMachineTests, ReadersOnOtherThreadsNeitherDisturbTheFramesNorDeadlock) {
    // Frames come from the camera queue alone; meanwhile other threads read the gesture in
    // progress, the last click and the shared sample history. The frames must be classified
    // exactly as on a machine that nobody reads, and every state a reader sees must be one the
    // frames lead through.
    const auto frames = FrameSequence().hold(pointer(), 5).hold(pinch(), 5).hold(twoFingers(), 5)
                            .hold(zoomPose(0.3), 5).move(SyntheticHand().openPalm(), 0.3, 0, 10).noHand(1);
    constexpr int kRounds = 30;
    const auto runFrames = [&](GestureStateMachine& machine, auto&& afterFrame) {
        std::vector<RecognizedGestureState> states;
        for (int round = 0; round < kRounds; ++round) {
            for (const auto& frame : frames.results()) {
                states.push_back(machine.process(frame.primaryHand ? &*frame.primaryHand : nullptr, settings_,
                                                 frame.timestamp + 2 * round));
                afterFrame(machine);
            }
        }
        return states;
    };
    GestureHistory referenceHistory{0.5};
    GestureConflictResolver referenceResolver;
    GestureStateMachine reference{referenceHistory, referenceResolver, [] { return std::optional(kCursor); }};
    // Starts with Idle because a reader may look before the first frame.
    std::vector<GestureStateMachine::InternalState> passedThrough{GestureStateMachine::Idle{}};
    // The reference machine has its own history and resolver and no readers. It supplies both the
    // expected outputs and every internal state that may legitimately be seen.
    const auto expected = runFrames(reference, [&](GestureStateMachine& m) { passedThrough.push_back(m.currentState()); });

    std::atomic<bool> running{true};
    // One vector per reader, so each thread writes only its own.
    std::vector<std::vector<GestureStateMachine::InternalState>> seen(4);
    std::vector<std::thread> readers;
    for (auto& mine : seen) {
        readers.emplace_back([&] {
            while (running) {
                const auto state = machine_.currentState();
                // Only changes are stored, which keeps the vectors small while readers spin.
                if (mine.empty() || !(mine.back() == state)) mine.push_back(state);
                (void)machine_.lastClickTimestamp();
                (void)history_.velocity(HandJointName::wrist, 0.15);
            }
        });
    }
    // Yielding after each frame lets readers interleave between frames.
    const auto produced = runFrames(machine_, [](GestureStateMachine&) { std::this_thread::yield(); });
    running = false;
    // Readers are joined before their vectors are read.
    for (auto& reader : readers) reader.join();

    EXPECT_EQ(produced, expected);
    for (const auto& mine : seen) {
        for (const auto& state : mine) {
            // A reader must never see a state the reference did not pass through, such as one half
            // updated mid-frame.
            EXPECT_NE(std::find(passedThrough.begin(), passedThrough.end(), state), passedThrough.end());
        }
    }
}

}  // namespace
}  // namespace vanto
