/*
 * Drives the GestureRecognizer with synthetic hand frames while an X11 event sink injects pointer
 * events into a live X server, then compares the pointer position the server reports with the
 * expected position. SetUp connects the sink and skips the test when no XTest-capable server is
 * reachable. The ScopedInputEventSink keeps the sink installed for the test's lifetime. run feeds
 * every frame and then waits for the MouseEventController to drain its queue before querying the
 * server.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Configuration/VantoSettings.h"
#include "Gestures/GestureRecognizer.h"
#include "Input/CursorController.h"
#include "Input/MouseEventController.h"
#include "Input/Platform/X11EventSink.h"
#include "support/FrameSequence.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

using testing::FrameSequence;
using testing::SyntheticHand;

// A few sequences through the real X server: the pointer the server reports is where the recogniser put it.
class GestureRecognizerX11Tests : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        sink_ = X11EventSink::connect(&error);
        // GTEST_SKIP leaves sink_ null, and TearDown still runs, so TearDown checks it first.
        if (!sink_) GTEST_SKIP() << "no X server with XTest: " << error;
        scope_.emplace(sink_);
        settings_.isTrackingEnabled = true;
        // With adaptive acceleration off, motion uses a fixed gain, so the expected pixel
        // positions below can be computed.
        settings_.isAdaptiveAcceleration = false;
        display_ = CursorController::shared().primaryDisplayFrame();
    }
    void TearDown() override {
        if (!sink_) return;
        // Queued events are drained before held buttons are released, so a late press cannot
        // follow the release and leave a button down in the server; only then is the sink
        // uninstalled.
        MouseEventController::shared().waitUntilIdle();
        MouseEventController::shared().safetyReleaseHeldButtons();
        scope_.reset();
    }

    ScreenPoint run(const FrameSequence& frames) {
        // Frames are classified on this thread, but their pointer events reach the server
        // asynchronously, hence the wait before reading the position.
        for (const auto& frame : frames.results()) recognizer_.process(frame, settings_, display_);
        MouseEventController::shared().waitUntilIdle();
        return *sink_->cursorPosition();
    }

    std::shared_ptr<X11EventSink> sink_;
    std::optional<ScopedInputEventSink> scope_;
    GestureRecognizer recognizer_;
    VantoSettings settings_;
    Rect display_;
};

TEST_F(GestureRecognizerX11Tests, DirectPointingPutsThePointerOnTheMappedPoint) {
    settings_.trackingMode = TrackingMode::directPointer;
    settings_.cursorSensitivity = 1.0;
    // The active region's centre is the display's centre; a still hand passes the filter unchanged.
    const ScreenPoint centre = run(FrameSequence().hold(SyntheticHand().pointing().indexTipAt(0.5, 0.5), 3));
    EXPECT_NEAR(centre.x, display_.midX(), 1.0);
    EXPECT_NEAR(centre.y, display_.midY(), 1.0);
}

TEST_F(GestureRecognizerX11Tests, TrackpadMotionAndADragMoveTheRealPointer) {
    // Trackpad motion is relative, so the pointer starts from a known point.
    sink_->warpCursor({200, 200});
    const SyntheticHand pointer = SyntheticHand().pointing().indexTipAt(0.5, 0.5);
    // First frame: no jump; then 0.02 to the image's left moves the cursor right by the gain.
    const ScreenPoint moved = run(FrameSequence().hold(pointer, 1).hold(SyntheticHand(pointer).moved(-0.02, 0), 1));
    // For example, with a display 1920 wide and sensitivity 1.0: 200 + 1920 × 0.02 × 1.0 × 1.8 =
    // 269.12, which rounds to 269.
    const double expected = 200 + display_.width * 0.02 * settings_.cursorSensitivity * 1.8;
    EXPECT_NEAR(moved.x, std::round(expected), 1.0);
    EXPECT_NEAR(moved.y, 200, 1.0);

    const SyntheticHand pinch = SyntheticHand(pointer).moved(-0.02, 0).thumbIndexPinch(0.1);
    // Seven still pinch frames pass the time a pinch must be held before movement drags. The 0.05
    // move then drags, and the open pointer frame releases the button.
    const ScreenPoint released = run(FrameSequence(20).hold(pinch, 7).move(pinch, -0.05, 0, 5)
                                   .hold(SyntheticHand(pointer).moved(-0.07, 0), 1));
    EXPECT_GT(released.x, moved.x + 50);
    EXPECT_FALSE(MouseEventController::shared().isLeftButtonHeld());
    EXPECT_EQ(CursorController::shared().lastDispatchedPoint().has_value(), true);
    // The server's pointer must sit where CursorController last dispatched it, rounded to whole
    // pixels.
    EXPECT_NEAR(released.x, std::round(CursorController::shared().lastDispatchedPoint()->x), 1.0);
}

}  // namespace
}  // namespace vanto
