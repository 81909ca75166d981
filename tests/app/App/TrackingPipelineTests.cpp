// The whole frame path with the real parts: a replayed camera, the hand-pose service, the
// gesture recogniser and the input controllers posting into a recording sink.
#include "Input/Platform/RecordingEventSink.h"
#include "ReplayedTrackingFixture.h"

namespace vanto {
namespace {

using testing::ScriptedHandDetector;
using testing::SyntheticHand;

// Adds a recording sink installed for the whole test. sink_ is declared first so it exists when
// installedSink_ takes it, and reverse destruction uninstalls it before the sink is released.
class TrackingPipelineTests : public testing::ReplayedTrackingFixture {
protected:
    std::shared_ptr<RecordingEventSink> sink_ = std::make_shared<RecordingEventSink>();
    ScopedInputEventSink installedSink_{sink_};
};

TEST_F(TrackingPipelineTests, PointingHandIsPublishedAndMovesTheCursor) {
    detector_->show(SyntheticHand().pointing().at(0.5, 0.3).build());
    auto& manager = startScripted();
    ASSERT_TRUE(eventually([&] { return is<gesture::Pointing>(manager.activeGesture()); }));
    EXPECT_TRUE(manager.primaryHand());
    EXPECT_EQ(manager.trackingState(), TrackingState::tracking);
    // Either a posted mouse event or a cursor warp counts as the pointer having moved.
    ASSERT_TRUE(eventually([&] { return !sink_->mouseEvents().empty() || !sink_->warps().empty(); }));
    // The telemetry tick publishes the engine's frame rate and inference time.
    EXPECT_TRUE(eventually([&] { return manager.currentFPS() > 0; }));

    // With the detector returning no hand, the state drops to noHandDetected, the hand is
    // withdrawn and the gesture falls back to Idle.
    detector_->show(std::nullopt);
    ASSERT_TRUE(eventually([&] { return manager.trackingState() == TrackingState::noHandDetected; }));
    EXPECT_FALSE(manager.primaryHand());
    EXPECT_TRUE(is<gesture::Idle>(manager.activeGesture()));
}

TEST_F(TrackingPipelineTests, PauseHaltsEventsWhileTheCameraKeepsRunning) {
    detector_->show(SyntheticHand().pointing().at(0.5, 0.3).build());
    auto& manager = startScripted();
    ASSERT_TRUE(eventually([&] { return is<gesture::Pointing>(manager.activeGesture()); }));

    manager.togglePause();
    waitForFrames(2);  // a frame that was in flight may still post
    // Clearing after two frames drops anything an in-flight frame posted, so the empty checks
    // cover only paused frames.
    sink_->clear();
    detector_->show(SyntheticHand().pointing().at(0.3, 0.6).build());
    waitForFrames(5);
    // Pause stops events but not the camera: frames still arrive and the hand is still published,
    // while the gesture reads Idle.
    EXPECT_TRUE(camera_->isRunning());
    EXPECT_EQ(manager.trackingState(), TrackingState::paused);
    EXPECT_TRUE(manager.primaryHand());
    EXPECT_TRUE(is<gesture::Idle>(manager.activeGesture()));
    EXPECT_TRUE(sink_->events().empty());
    EXPECT_TRUE(sink_->warps().empty());

    manager.togglePause();
    ASSERT_TRUE(eventually([&] { return is<gesture::Pointing>(manager.activeGesture()); }));
    EXPECT_TRUE(eventually([&] { return !sink_->mouseEvents().empty() || !sink_->warps().empty(); }));
}

TEST_F(TrackingPipelineTests, StoppingReleasesAHeldDrag) {
    detector_->show(SyntheticHand().pointing().at(0.5, 0.3).build());
    auto& manager = startScripted();
    ASSERT_TRUE(eventually([&] { return is<gesture::Pointing>(manager.activeGesture()); }));
    // A pinch that then moves is a drag.
    const SyntheticHand pinch = SyntheticHand().pointing().thumbIndexPinch(0.1).at(0.5, 0.3);
    detector_->show(pinch.build());
    // The thumb-index pinch first shows as PinchPending; moving it by -0.05 turns it into Dragging
    // with the left button held.
    ASSERT_TRUE(eventually([&] { return is<gesture::PinchPending>(manager.activeGesture()); }));
    detector_->show(SyntheticHand(pinch).moved(-0.05, 0).build());
    ASSERT_TRUE(eventually([&] { return is<gesture::Dragging>(manager.activeGesture()); }));
    EXPECT_TRUE(sink_->isButtonDown(MouseButton::left));

    manager.toggleTracking();
    EXPECT_FALSE(manager.settings().isTrackingEnabled);
    // Waits for the stop to finish in the background, after which the held left button must be
    // released and the state back to ready.
    manager.waitForBackgroundWorkForTesting();
    EXPECT_FALSE(sink_->isButtonDown(MouseButton::left));
    EXPECT_EQ(manager.trackingState(), TrackingState::ready);
    EXPECT_FALSE(manager.primaryHand());
    EXPECT_TRUE(eventually([&] { return !camera_->isRunning(); }));
}

TEST_F(TrackingPipelineTests, UnsavedSettingsChangesReachTheEngineAtOnce) {
    detector_->show(SyntheticHand().pointing().at(0.5, 0.3).build());
    auto& manager = startScripted();
    ASSERT_TRUE(eventually([&] { return is<gesture::Pointing>(manager.activeGesture()); }));

    // Switched off through the published value only (no save, no session stop): the engine halts.
    manager.editSettings([](VantoSettings& s) { s.isTrackingEnabled = false; });
    // The edit reaches the engine's settings at once even though nothing is written to
    // UserDefaults, as the store check below confirms.
    EXPECT_FALSE(manager.engineSettingsForTesting().isTrackingEnabled);
    ASSERT_TRUE(eventually([&] { return is<gesture::Idle>(manager.activeGesture()); }));
    waitForFrames(2);
    sink_->clear();
    waitForFrames(3);
    EXPECT_TRUE(sink_->events().empty());
    EXPECT_FALSE(UserDefaults::standard().data(VantoSettings::kStoreKey));

    manager.editSettings([](VantoSettings& s) { s.isTrackingEnabled = true; });
    EXPECT_TRUE(eventually([&] { return is<gesture::Pointing>(manager.activeGesture()); }));
}

TEST_F(TrackingPipelineTests, RealPhotoOfAHandIsTrackedAndAnEmptyPictureIsNot) {
    const auto photos = std::filesystem::path(VANTO_CACHE_DIR) / "photos";
    // The photo must already be in the cache folder; the test copies it into a folder of its own
    // for the replay.
    ASSERT_TRUE(std::filesystem::exists(photos / "nocurl.jpg")) << "scripts/setup fetches the photos";
    std::filesystem::create_directories(directory_ / "photo");
    std::filesystem::copy_file(photos / "nocurl.jpg", directory_ / "photo" / "nocurl.jpg");

    auto& manager = start(makeNeuralHandPoseDetector(defaultModelDirectory()), directory_ / "photo");
    ASSERT_TRUE(eventually([&] { return manager.primaryHand().has_value(); }));
    EXPECT_EQ(manager.trackingState(), TrackingState::tracking);
    EXPECT_EQ(manager.primaryHand()->joints.size(), kHandJointCount);

    manager.toggleTracking();
    manager.waitForBackgroundWorkForTesting();
    // The manager is released before the camera it was built over; start() then replaces both the
    // camera and the hand-pose service.
    manager_.reset();
    camera_.reset();
    auto& empty = start(makeNeuralHandPoseDetector(defaultModelDirectory()), directory_ / "replay");
    // The replay folder holds only the image written in SetUp, on which the real detector must
    // find no hand.
    ASSERT_TRUE(eventually([&] { return empty.trackingState() == TrackingState::noHandDetected; }));
    EXPECT_FALSE(empty.primaryHand());
}

}  // namespace
}  // namespace vanto
