// A replayed hand moves the real pointer of the X server: camera replay, hand-pose service,
// recogniser and the XTest back end, driven by the coordinator.
#include "Input/CursorController.h"
#include "Input/Platform/X11EventSink.h"
#include "ReplayedTrackingFixture.h"

namespace vanto {
namespace {

using testing::SyntheticHand;

SyntheticHand pointingAt(double x, double y) {
    SyntheticHand hand = SyntheticHand().pointing();
    const NormalizedPoint tip = SyntheticHand(hand).at(0, 0).indexTip();
    return hand.at(x - tip.x, y - tip.y);
}

class TrackingEndToEndX11Tests : public testing::ReplayedTrackingFixture {
protected:
    void SetUp() override {
        std::string error;
        sink_ = X11EventSink::connect(&error);
        if (!sink_) GTEST_SKIP() << "no X server with XTest: " << error;
        scope_.emplace(sink_);
        ReplayedTrackingFixture::SetUp();
    }
    void TearDown() override {
        ReplayedTrackingFixture::TearDown();
        scope_.reset();
    }

    ScreenPoint pointer() { return sink_->cursorPosition().value_or(ScreenPoint{-1, -1}); }

    /// Waits until the pointer rests where `near` says, for a few frames in a row.
    template <typename Near>
    bool pointerSettles(Near near) {
        int steady = 0;
        return eventually([&] {
            steady = near(pointer()) ? steady + 1 : 0;
            return steady >= 3;
        });
    }

    std::shared_ptr<X11EventSink> sink_;
    std::optional<ScopedInputEventSink> scope_;
};

TEST_F(TrackingEndToEndX11Tests, ReplayedHandMovesTheRealPointer) {
    sink_->warpCursor({100, 100});
    detector_->show(pointingAt(0.5, 0.5).build());
    auto& manager = startScripted();
    const Rect display = CursorController::shared().primaryDisplayFrame();

    // Direct pointing: the fingertip in the middle of the picture is the middle of the screen.
    ASSERT_TRUE(pointerSettles([&](ScreenPoint p) {
        return std::abs(p.x - display.midX()) < 3 && std::abs(p.y - display.midY()) < 3;
    })) << pointer().x << "," << pointer().y;
    EXPECT_TRUE(is<gesture::Pointing>(manager.activeGesture()));
    EXPECT_EQ(manager.trackingState(), TrackingState::tracking);
    ASSERT_TRUE(manager.primaryHand());

    // The picture is mirrored: the hand moving to the picture's left moves the pointer right.
    detector_->show(pointingAt(0.35, 0.5).build());
    ASSERT_TRUE(pointerSettles([&](ScreenPoint p) { return p.x > display.midX() + 200; })) << pointer().x;

    // Paused: the hand still shows, the pointer stays.
    manager.togglePause();
    waitForFrames(2);
    const ScreenPoint paused = pointer();
    detector_->show(pointingAt(0.6, 0.5).build());
    waitForFrames(5);
    EXPECT_EQ(manager.trackingState(), TrackingState::paused);
    EXPECT_EQ(pointer(), paused);

    manager.togglePause();
    EXPECT_TRUE(pointerSettles([&](ScreenPoint p) { return p.x < display.midX() - 100; })) << pointer().x;
}

}  // namespace
}  // namespace vanto
