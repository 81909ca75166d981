#pragma once

// A coordinator over a replayed camera and the real engine: hand-pose service, gesture
// recogniser and input controllers. The hand comes from a scripted detector (exact poses) or
// the real one (photos); events go to whichever sink the test installs.
#include <memory>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "App/AppLifecycleManager.h"
#include "Camera/ReplayFrameSource.h"
#include "Gestures/GestureRecognizer.h"
#include "Input/InputControls.h"
#include "Input/MouseEventController.h"
#include "Utilities/DiagnosticsLogger.h"
#include "Utilities/UserDefaults.h"
#include "Vision/HandPoseService.h"
#include "app/CoordinatorTestSupport.h"
#include "support/ScriptedHandDetector.h"
#include "support/SyntheticHand.h"
#include "support/TemporaryDirectory.h"

namespace vanto::testing {

inline constexpr int kWaitMs = 10000;

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "vanto-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

/// The coordinator over a replayed camera and the real engine, events recorded.
class ReplayedTrackingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        UserDefaults::standard().setFilePath(directory_ / "defaults.json");
        ScriptedHandDetector::writeReplayImage(directory_ / "replay");
    }

    void TearDown() override {
        manager_.reset();
        camera_.reset();
        handPose_.reset();
        MouseEventController::shared().safetyReleaseHeldButtons();
    }

    /// Starts a coordinator with tracking on; frames flow once the session has started.
    AppLifecycleManager& start(std::shared_ptr<HandPoseDetector> detector, const std::filesystem::path& folder) {
        camera_ = std::make_unique<ReplayFrameSource>(folder, ReplayOptions{.framesPerSecond = 60, .loop = true});
        handPose_ = std::make_unique<HandPoseService>(VisionConfiguration{1, 0.4f, 30, true}, std::move(detector));
        VantoSettings settings;
        settings.isTrackingEnabled = true;
        settings.trackingMode = TrackingMode::directPointer;
        // Both permissions granted; the pointer panel, idle inhibition and updater are fakes.
        fakes_.cameraAuthorized = true;
        fakes_.accessibilityTrusted = true;
        manager_ = std::make_unique<AppLifecycleManager>(CoordinatorServices{
            .engine =
                TrackingSessionServices{
                    .camera = *camera_,
                    .handPose = *handPose_,
                    .recognizer = recognizer_,
                    .input = InputControls::shared(),
                    .permissions = fakes_,
                    .idleInhibitor = fakes_,
                    .pointerPanel = fakes_,
                    .diagnostics = DiagnosticsLogger::shared(),
                },
            .storedSettings = settings,
            .updates = fakes_.coordinatorServices().updates,
        });
        manager_->startTrackingSession();
        EXPECT_TRUE(QTest::qWaitFor([&] { return manager_->trackingState() == TrackingState::tracking; }, kWaitMs));
        return *manager_;
    }

    AppLifecycleManager& startScripted() { return start(detector_, directory_ / "replay"); }

    template <typename Predicate>
    static bool eventually(Predicate predicate) {
        return QTest::qWaitFor(predicate, kWaitMs);
    }

    /// Waits for `frames` more frames to be published.
    void waitForFrames(int frames) {
        QSignalSpy published(manager_.get(), &AppLifecycleManager::primaryHandChanged);
        EXPECT_TRUE(eventually([&] { return published.count() >= frames; }));
    }

    testing::TemporaryDirectory directory_;
    std::shared_ptr<ScriptedHandDetector> detector_ = std::make_shared<ScriptedHandDetector>();
    GestureRecognizer recognizer_;
    FakeCoordinatorServices fakes_;
    std::unique_ptr<ReplayFrameSource> camera_;
    std::unique_ptr<HandPoseService> handPose_;
    std::unique_ptr<AppLifecycleManager> manager_;
};

}  // namespace vanto::testing
