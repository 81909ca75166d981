/*
 * Drives GestureRecognizer frame by frame with synthetic hand poses. Each test then checks what a
 * RecordingInput captured (mouse, scroll and key events), the active state after each frame, and
 * the cursor callbacks. Timestamps come from FrameSequence, and a test can give it a start time so
 * that later sequences follow earlier ones. run waits for the queued click and shortcut sequences
 * before returning. TearDown then checks, after every test, that buttons and key presses are
 * balanced and that nothing is left held.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Configuration/VantoSettings.h"
#include "Gestures/GestureRecognizer.h"
#include "Input/MouseEventController.h"
#include "Input/SystemActionController.h"
#include "support/FrameSequence.h"
#include "support/RecordingInput.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

using testing::FrameSequence;
using testing::RecordingInput;
using testing::runLengths;
using testing::SyntheticHand;
using Type = MouseEventType;

// The pose helpers place the index tip or the hand at a point. The pinch helpers add a thumb–index
// pinch or a thumb–middle pinch whose ratio each test varies.
SyntheticHand pointer(double x = 0.5, double y = 0.5) { return SyntheticHand().pointing().indexTipAt(x, y); }
SyntheticHand pinch(double x = 0.5, double y = 0.5) {
    return SyntheticHand().pointing().thumbIndexPinch(0.1).indexTipAt(x, y);
}
SyntheticHand twoFingers() { return SyntheticHand().twoFingers().at(0.5, 0.3); }
SyntheticHand rightClickPose() { return twoFingers().thumbMiddlePinchFromRingSide(0.2); }
SyntheticHand zoomPose(double ratio) { return SyntheticHand().fist().at(0.5, 0.3).thumbMiddlePinchFromRingSide(ratio); }

/// A drag: pinch held past the 180 ms rule, then moved.
FrameSequence& dragInto(FrameSequence& frames) {
    // The resulting states are pointing*2, pinchPending*7 and dragging*5, as
    // DragPressesMovesAndReleasesAtTheNewPoint checks.
    return frames.hold(pointer(), 2).hold(pinch(), 7).move(pinch(), 0.05, 0, 5);
}

// Without withMoves, cursor moves and drags are filtered out, so tests can compare just the button
// events.
std::vector<Type> mouseTypes(const std::vector<MouseEvent>& events, bool withMoves = false) {
    std::vector<Type> types;
    for (const auto& e : events) {
        if (withMoves || (e.type != Type::mouseMoved && e.type != Type::leftMouseDragged)) types.push_back(e.type);
    }
    return types;
}

std::size_t countOf(const std::vector<MouseEvent>& events, Type type) {
    return std::count_if(events.begin(), events.end(), [type](const MouseEvent& e) { return e.type == type; });
}

class GestureRecognizerTests : public ::testing::Test {
protected:
    // Adaptive acceleration is off, so trackpad motion uses a fixed gain of cursorSensitivity
    // times kBaseGain; the first test relies on that in its arithmetic. The callback records every
    // reported point with its state.
    GestureRecognizerTests() {
        settings_.isTrackingEnabled = true;
        settings_.isAdaptiveAcceleration = false;
        recognizer_.setOnCursorUpdate([this](ScreenPoint point, const RecognizedGestureState& state) {
            callbacks_.emplace_back(point, state);
        });
    }

    void TearDown() override { expectInvariants(); }

    /// Feeds the frames and waits for the queued click and shortcut sequences.
    std::vector<RecognizedGestureState> run(const FrameSequence& frames) {
        std::vector<RecognizedGestureState> states;
        for (const HandPoseResult& frame : frames.results()) {
            recognizer_.process(frame, settings_, display_);
            states.push_back(recognizer_.activeState());
        }
        RecordingInput::settle();
        return states;
    }

    /// What must hold after any sequence that ends with the hand pointing, gone or halted.
    void expectInvariants() {
        RecordingInput::settle();
        const auto mouse = input_->mouseEvents();
        EXPECT_EQ(countOf(mouse, Type::leftMouseDown), countOf(mouse, Type::leftMouseUp));
        EXPECT_EQ(countOf(mouse, Type::rightMouseDown), countOf(mouse, Type::rightMouseUp));
        EXPECT_FALSE(input_->isButtonDown(MouseButton::left));
        EXPECT_FALSE(input_->isButtonDown(MouseButton::right));
        EXPECT_EQ(input_->heldModifierFlags(), 0u);
        // Shortcut sequences never overlap: no key goes down while another key is held.
        int held = 0;
        for (const KeyEvent& key : input_->keyEvents()) {
            if (key.type == KeyEventType::keyDown) {
                EXPECT_EQ(held++, 0) << "key " << key.keyCode;
            } else if (key.type == KeyEventType::keyUp) {
                --held;
            }
        }
        EXPECT_EQ(held, 0);
        // No Swiping state may ever reach the cursor callback.
        for (const auto& [point, state] : callbacks_) EXPECT_FALSE(is<gesture::Swiping>(state));
    }

    std::vector<KeyEvent> keyDowns() const {
        std::vector<KeyEvent> downs;
        for (const KeyEvent& key : input_->keyEvents()) {
            if (key.type == KeyEventType::keyDown) downs.push_back(key);
        }
        return downs;
    }

    RecordingInput input_;
    GestureRecognizer recognizer_;
    VantoSettings settings_;
    // The arithmetic below treats these bounds as 1440 by 900, with the centre at (720, 450).
    Rect display_ = RecordingEventSink::kDefaultDisplayBounds;
    std::vector<std::pair<ScreenPoint, RecognizedGestureState>> callbacks_;
};

// The first move lands on the existing cursor (300, 200), not a mapped point. The second adds the
// finger's image deltas scaled by the screen size: x = 300 + 1440 × 0.01 × gain and y = 200 + 900
// × 0.02 × gain.
TEST_F(GestureRecognizerTests, TrackpadPointingStartsWithoutAJumpThenFollowsTheGain) {
    input_->setCursorPosition(ScreenPoint{300, 200});
    run(FrameSequence().hold(pointer(0.5, 0.5), 1).hold(pointer(0.51, 0.52), 1));
    const auto moves = input_->mouseEvents();
    ASSERT_EQ(mouseTypes(moves, true), (std::vector{Type::mouseMoved, Type::mouseMoved}));
    EXPECT_EQ(moves[0].location, (ScreenPoint{300, 200}));
    // Finger to the image's right and up: the cursor goes left (the picture is not mirrored) and up.
    const double gain = settings_.cursorSensitivity * TrackpadMotionController::kBaseGain;
    EXPECT_NEAR(moves[1].location.x, 300 + 1440 * 0.01 * gain, 1e-6);
    EXPECT_NEAR(moves[1].location.y, 200 + 900 * 0.02 * gain, 1e-6);
    ASSERT_EQ(callbacks_.size(), 2u);
    EXPECT_EQ(callbacks_[1].first, moves[1].location);
    // The resting state is Pointing, carrying the index tip position of the last pose.
    EXPECT_EQ(recognizer_.activeState(), RecognizedGestureState(gesture::Pointing{pointer(0.51, 0.52).indexTip()}));
}

TEST_F(GestureRecognizerTests, DirectPointingMapsTheActiveRegionAndSmooths) {
    settings_.trackingMode = TrackingMode::directPointer;
    settings_.cursorSensitivity = 1.0;
    // The region's centre is the screen's centre; the first sample passes the filter unchanged.
    run(FrameSequence().hold(pointer(0.5, 0.5), 1).hold(pointer(0.3, 0.5), 3));
    const auto moves = input_->mouseEvents();
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_NEAR(moves[0].location.x, 720, 1e-9);
    EXPECT_NEAR(moves[0].location.y, 450, 1e-9);
    // Image x 0.3 is the mirrored picture's 0.7: right of the centre. The filter approaches it step by step.
    const double target = 1440 * (((0.7 - 0.15) / 0.7 - 0.5) * 1.08 + 0.5);
    EXPECT_GT(moves[1].location.x, 720);
    EXPECT_LT(moves[1].location.x, moves[2].location.x);
    EXPECT_LT(moves[3].location.x, target);
}

// In trackpad mode the click lands where the user's mouse left the cursor, at (100, 100). In
// direct-pointer mode it lands on the mapped finger position, which is the screen centre for a
// centred tip.
TEST_F(GestureRecognizerTests, PinchClickLandsWhereTheModeSays) {
    struct Case {
        TrackingMode mode;
        ScreenPoint expected;
    };
    // The cursor is moved elsewhere (by the user's mouse) before the pinch.
    double start = 10;
    for (const Case c : {Case{TrackingMode::trackpad, {100, 100}}, Case{TrackingMode::directPointer, {720, 450}}}) {
        SCOPED_TRACE(toString(c.mode));
        settings_.trackingMode = c.mode;
        settings_.cursorSensitivity = 1.0;
        input_->clear();
        callbacks_.clear();
        run(FrameSequence(start).hold(pointer(), 3));
        input_->setCursorPosition(ScreenPoint{100, 100});
        run(FrameSequence(start + 1).hold(pinch(), 3).hold(pointer(), 1));
        // Each case starts 10 s after the previous one, so its timestamps follow the earlier
        // case's and do not go back.
        start += 10;
        const auto clicks = input_->mouseEvents();
        ASSERT_GE(clicks.size(), 3u);
        // The down and its up are the last two events, so the down is second from the end.
        const MouseEvent& down = clicks[clicks.size() - 2];  // the release frame is the click
        EXPECT_EQ(down.type, Type::leftMouseDown);
        EXPECT_NEAR(down.location.x, c.expected.x, 1e-6);
        EXPECT_NEAR(down.location.y, c.expected.y, 1e-6);
        // The final callback reports LeftClicked at the same point where the down was posted.
        ASSERT_TRUE(is<gesture::LeftClicked>(callbacks_.back().second));
        EXPECT_EQ(callbacks_.back().first, down.location);
    }
}

// Two pinch-release cycles are separated by four pointing frames. The expected click states end
// with a down/up pair at 2, which marks the second click as a double click.
TEST_F(GestureRecognizerTests, DoubleClick) {
    run(FrameSequence().hold(pointer(), 2).hold(pinch(), 3).hold(pointer(), 4).hold(pinch(), 3).hold(pointer(), 2));
    std::vector<std::int64_t> clickStates;
    for (const auto& e : input_->mouseEvents()) {
        if (e.type == Type::leftMouseDown || e.type == Type::leftMouseUp) clickStates.push_back(e.clickState);
    }
    EXPECT_EQ(clickStates, (std::vector<std::int64_t>{1, 1, 1, 1, 2, 2}));
}

TEST_F(GestureRecognizerTests, DragPressesMovesAndReleasesAtTheNewPoint) {
    FrameSequence frames;
    dragInto(frames).hold(pointer(0.56, 0.5), 2);
    const auto states = run(frames);
    EXPECT_EQ(runLengths(states), "pointing*2 pinchPending*7 dragging*5 pointing*2");
    const auto events = input_->mouseEvents();
    const auto types = mouseTypes(events, true);
    const auto down = std::find(types.begin(), types.end(), Type::leftMouseDown) - types.begin();
    const auto up = std::find(types.begin(), types.end(), Type::leftMouseUp) - types.begin();
    ASSERT_LT(down, up);
    // Five frames are in the dragging state, but only four dragged events fall strictly between
    // the down and the up.
    EXPECT_EQ(std::count(types.begin() + down, types.begin() + up, Type::leftMouseDragged), 4);
    // Released by the first pointing frame at its new cursor point, which the cursor then moves to.
    ASSERT_EQ(types[up + 1], Type::mouseMoved);
    EXPECT_EQ(events[up].location, events[up + 1].location);
    EXPECT_NE(events[up].location, events[down].location);
}

// A right-click pose held for 10 frames yields one down/up pair. Returning to two fingers
// (scrolling) re-arms it, so the second hold clicks again. Callbacks still arrive for all 10 + 5
// right-clicked frames.
TEST_F(GestureRecognizerTests, HeldRightClickClicksOncePerHold) {
    const auto states = run(FrameSequence().hold(twoFingers(), 1).hold(rightClickPose(), 10).hold(twoFingers(), 2)
                                .hold(rightClickPose(), 5).hold(pointer(), 1));
    EXPECT_EQ(runLengths(states), "scrolling rightClicked*10 scrolling*2 rightClicked*5 pointing");
    EXPECT_EQ(mouseTypes(input_->mouseEvents()),
              (std::vector{Type::rightMouseDown, Type::rightMouseUp, Type::rightMouseDown, Type::rightMouseUp}));
    // The pointer panel still hears about every frame.
    EXPECT_EQ(std::count_if(callbacks_.begin(), callbacks_.end(),
                            [](const auto& c) { return is<gesture::RightClicked>(c.second); }),
              15);
}

TEST_F(GestureRecognizerTests, ScrollAndZoomPostWheelEvents) {
    input_->setCursorPosition(ScreenPoint{400, 300});
    // One still frame plus five moving frames give five scroll events, each with a non-zero
    // wheel1. The callback point stays at the cursor, (400, 300).
    run(FrameSequence().hold(twoFingers(), 1).move(twoFingers(), 0, 0.05, 5));
    const auto scrolls = input_->scrollEvents();
    ASSERT_EQ(scrolls.size(), 5u);
    for (const auto& s : scrolls) EXPECT_NE(s.wheel1, 0);
    EXPECT_EQ(callbacks_.back().first, (ScreenPoint{400, 300}));
    EXPECT_TRUE(is<gesture::Scrolling>(callbacks_.back().second));

    input_->clear();
    // Three zoom frames with the ratio shrinking from 0.30 to 0.25 to 0.20 give two wheel events.
    // Each is located at the cursor and carries the control flag.
    run(FrameSequence(20).hold(zoomPose(0.30), 1).hold(zoomPose(0.25), 1).hold(zoomPose(0.20), 1));
    const auto zooms = input_->scrollEvents();
    ASSERT_EQ(zooms.size(), 2u);
    for (const auto& z : zooms) {
        EXPECT_EQ(z.location, std::optional(ScreenPoint{400, 300}));
        ASSERT_TRUE(z.flags);
        EXPECT_TRUE(*z.flags & event_flags::kControl);
    }
    EXPECT_EQ(callbacks_.back().first, (ScreenPoint{400, 300}));
}

// Each case uses a fresh recognizer and a copy of the settings with one binding changed, then
// checks for exactly one Swiping frame and the single key it posts. A switched-off binding, or the
// none action, gives the same key and modifier as the three-finger swipe in that direction.
// toggleAppSwitcher posts no key and fires the shared controller's hook once.
TEST_F(GestureRecognizerTests, SwipesFollowTheBindings) {
    std::atomic<int> switcherToggles{0};
    SystemActionController::shared().setOnToggleAppSwitcher([&] { ++switcherToggles; });
    const SyntheticHand three = SyntheticHand().threeFingers().at(0.5, 0.3);
    const SyntheticHand four = SyntheticHand().openPalm().at(0.5, 0.3);
    // The iterator is dereferenced without a check, so every GestureType used in the cases must
    // exist among the factory bindings.
    auto bindingFor = [](VantoSettings& s, GestureType type) -> GestureBinding& {
        return *std::find_if(s.bindings.begin(), s.bindings.end(),
                             [type](const GestureBinding& b) { return b.gestureType == type; });
    };
    struct Case {
        const char* name;
        SyntheticHand hand;
        Point motion;
        GestureType type;
        std::optional<GestureAction> action;  // none: the factory binding
        bool enabled;
        std::uint16_t keyCode;  // 0: no key
        std::uint64_t modifier;
    };
    const Case cases[] = {
        {"up", three, {0, 0.3}, GestureType::threeFingerSwipeUp, {}, true, 126, event_flags::kControl},
        {"down", three, {0, -0.3}, GestureType::threeFingerSwipeDown, {}, true, 125, event_flags::kControl},
        {"three left", three, {0.3, 0}, GestureType::threeFingerSwipeLeft, {}, true, 124, event_flags::kControl},
        {"three right", three, {-0.3, 0}, GestureType::threeFingerSwipeRight, {}, true, 123, event_flags::kControl},
        {"four left, next app", four, {0.3, 0}, GestureType::fourFingerSwipeLeft, GestureAction::nextApplication,
         true, 48, event_flags::kCommand},
        {"four left, switched off", four, {0.3, 0}, GestureType::fourFingerSwipeLeft,
         GestureAction::nextApplication, false, 124, event_flags::kControl},
        {"four right, no action", four, {-0.3, 0}, GestureType::fourFingerSwipeRight, GestureAction::none, true, 123,
         event_flags::kControl},
        {"three up, desktop", three, {0, 0.3}, GestureType::threeFingerSwipeUp, GestureAction::showDesktop, true, 125,
         event_flags::kControl},
        {"four right, app switcher", four, {-0.3, 0}, GestureType::fourFingerSwipeRight,
         GestureAction::toggleAppSwitcher, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GestureRecognizer recognizer;
        // Copying keeps the fixture's settings unchanged from one case to the next.
        VantoSettings settings = settings_;
        GestureBinding& binding = bindingFor(settings, c.type);
        if (c.action) binding.action = *c.action;
        binding.isEnabled = c.enabled;
        input_->clear();
        switcherToggles = 0;
        std::vector<RecognizedGestureState> callbackStates;
        recognizer.setOnCursorUpdate(
            [&](ScreenPoint, const RecognizedGestureState& s) { callbackStates.push_back(s); });
        FrameSequence frames;
        // Four still frames come before the motion is spread over eight frames.
        frames.hold(c.hand, 4).move(c.hand, c.motion.x, c.motion.y, 8);
        int swipes = 0;
        for (const auto& frame : frames.results()) {
            recognizer.process(frame, settings, display_);
            swipes += is<gesture::Swiping>(recognizer.activeState());
        }
        RecordingInput::settle();
        EXPECT_EQ(swipes, 1);
        EXPECT_TRUE(callbackStates.empty());  // open hands are idle, swipes report nothing
        EXPECT_TRUE(input_->mouseEvents().empty());
        const auto downs = keyDowns();
        if (c.keyCode == 0) {
            EXPECT_TRUE(downs.empty());
            EXPECT_EQ(switcherToggles.load(), 1);
        } else {
            ASSERT_EQ(downs.size(), 1u);
            EXPECT_EQ(downs[0].keyCode, c.keyCode);
            // Masking with kModifiers compares only the modifier bits of the flags.
            EXPECT_EQ(downs[0].flags & event_flags::kModifiers, c.modifier);
        }
    }
    // The hook captures a local counter by reference, so it is cleared before that counter goes
    // out of scope.
    SystemActionController::shared().setOnToggleAppSwitcher({});
}

// A pinch under way when pausing gives idle frames while paused and pointing frames after
// resuming. No left button is ever pressed, so the interrupted pinch neither clicks nor stays
// pressed.
TEST_F(GestureRecognizerTests, PauseAndResumeMidPinchNeitherClicksNorSticks) {
    run(FrameSequence().hold(pointer(), 2).hold(pinch(), 4));
    settings_.isPaused = true;
    const auto paused = run(FrameSequence(20).hold(pinch(), 3));
    EXPECT_EQ(runLengths(paused), "idle*3");
    settings_.isPaused = false;
    const auto resumed = run(FrameSequence(21).hold(pointer(), 3));
    EXPECT_EQ(runLengths(resumed), "pointing*3");
    EXPECT_EQ(countOf(input_->mouseEvents(), Type::leftMouseDown), 0u);
}

// Each case starts a drag, asserts that the left button is down, and then runs the follow-up. The
// button must end up released both in the recording and in the shared MouseEventController. A
// later pointing frame must then behave normally.
TEST_F(GestureRecognizerTests, AHeldDragIsAlwaysReleased) {
    struct Case {
        const char* name;
        std::function<std::string()> after;  // what follows the drag: the run lengths of its states
        const char* states;
    };
    const Case cases[] = {
        {"hand lost", [&] { return runLengths(run(FrameSequence(30).noHand(2))); }, "idle*2"},
        {"tracking off",
         [&] {
             settings_.isTrackingEnabled = false;
             return runLengths(run(FrameSequence(30).hold(pinch(), 2)));
         },
         "idle*2"},
        {"paused, then resumed mid-pinch",
         [&] {
             settings_.isPaused = true;
             run(FrameSequence(30).hold(pinch(), 2));
             settings_.isPaused = false;
             // Still pinching: a new pinch, which clicks on release.
             return runLengths(run(FrameSequence(31).hold(pinch(), 2).hold(pointer(), 1)));
         },
         "pinchPending*2 leftClicked"},
        // The pinch's end points first, then the new gesture takes over.
        {"scroll", [&] { return runLengths(run(FrameSequence(30).hold(twoFingers(), 2))); }, "pointing scrolling"},
        {"zoom", [&] { return runLengths(run(FrameSequence(30).hold(zoomPose(0.3), 2))); }, "pointing zooming"},
        {"pointing", [&] { return runLengths(run(FrameSequence(30).hold(pointer(), 1))); }, "pointing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input_->clear();
        settings_.isTrackingEnabled = true;
        settings_.isPaused = false;
        FrameSequence drag;
        run(dragInto(drag));
        ASSERT_TRUE(input_->isButtonDown(MouseButton::left));
        EXPECT_EQ(c.after(), c.states);
        EXPECT_FALSE(input_->isButtonDown(MouseButton::left));
        EXPECT_FALSE(MouseEventController::shared().isLeftButtonHeld());
        // These are restored because some follow-ups change them, and the next pointing run and
        // invariant check need tracking active and unpaused.
        settings_.isTrackingEnabled = true;
        settings_.isPaused = false;
        EXPECT_EQ(runLengths(run(FrameSequence(40).hold(pointer(), 1))), "pointing");
        expectInvariants();
    }
}

TEST_F(GestureRecognizerTests, HaltResetsAndReportsNothing) {
    settings_.trackingMode = TrackingMode::directPointer;
    run(FrameSequence().hold(pointer(), 3));
    const std::size_t reported = callbacks_.size();
    const std::size_t posted = input_->events().size();
    settings_.isTrackingEnabled = false;
    // While tracking is off, every frame, with or without a hand, is idle. Neither callbacks nor
    // events are added.
    EXPECT_EQ(runLengths(run(FrameSequence(20).hold(pointer(), 2).noHand(1))), "idle*3");
    EXPECT_EQ(callbacks_.size(), reported);
    EXPECT_EQ(input_->events().size(), posted);

    // Without a callback every event is still posted.
    recognizer_.setOnCursorUpdate({});
    settings_.isTrackingEnabled = true;
    run(FrameSequence(30).hold(pointer(), 2));
    // The three earlier moves, none while halted, and two new ones give five mouse events, so
    // clearing the callback does not stop posting.
    EXPECT_EQ(input_->mouseEvents().size(), 5u);
}

TEST_F(GestureRecognizerTests, SmoothingResetFromAnotherThreadWhileFramesRun) {
    settings_.trackingMode = TrackingMode::directPointer;
    std::atomic<bool> done{false};
    // The second thread keeps resetting the smoother and reading the active state while frames run
    // on this thread.
    std::thread screen([&] {
        while (!done) {
            recognizer_.smoother().reset();
            (void)recognizer_.activeState();
        }
    });
    FrameSequence frames;
    for (int i = 0; i < 20; ++i) frames.move(pointer(0.4, 0.5), 0.2, 0, 10).move(pointer(0.6, 0.5), -0.2, 0, 10);
    run(frames);
    done = true;
    screen.join();
    // The 20 × (10 + 10) = 400 frames must still post exactly one mouse event each.
    EXPECT_EQ(input_->mouseEvents().size(), frames.size());
}

}  // namespace
}  // namespace vanto
