#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include <QCoreApplication>

#include "App/AppLifecycleManager.h"
#include "App/CoordinatorServices.h"
#include "Utilities/UserDefaults.h"
#include "app/ScreenTestSupport.h"
#include "support/TemporaryDirectory.h"

namespace vanto::testing {

/// A state object over a scripted engine, for screens that show what the coordinator publishes:
/// the test says what the permission checks answer and publishes frames (hand, tracking state,
/// gesture) as if the camera had delivered them. Capture "starts" at once and touches no device;
/// preferences live in a temporary folder; the screens' services are the recording fake.
class ScriptedStateFixture {
public:
    explicit ScriptedStateFixture(VantoSettings settings = {}) {
        widgetApplication();
        UserDefaults::standard().setFilePath(directory_ / "defaults.json");
        CoordinatorServices services;
        services.loadSettings = [settings] { return settings; };
        services.setFrameHandler = [this](CoordinatorServices::FrameHandler handler) {
            frameHandler_ = std::move(handler);
        };
        services.startCapture = [this] { running_ = true; };
        services.stopCapture = [this] { running_ = false; };
        services.isCaptureRunning = [this] { return running_.load(); };
        services.isCameraAuthorized = [this] { return cameraAuthorized_.load(); };
        services.requestCameraAccess = [this] {
            ++cameraRequests_;
            return cameraAuthorized_.load();
        };
        services.isAccessibilityTrusted = [this] { return accessibilityTrusted_.load(); };
        services.processPixelBuffer = [this](const PixelBuffer&) {
            std::lock_guard guard(mutex_);
            return std::optional<HandPoseResult>(nextResult_);
        };
        services.activeGestureState = [this] {
            std::lock_guard guard(mutex_);
            return nextGesture_;
        };
        appState_ = std::make_unique<AppLifecycleManager>(std::move(services));
    }
    ~ScriptedStateFixture() { appState_.reset(); }

    AppLifecycleManager& appState() { return *appState_; }
    FakeScreenServices& services() { return services_; }
    int cameraRequests() const { return cameraRequests_; }

    /// What the permission checks answer from now on; the state object reads it at its next refresh.
    void setPermissionAnswers(bool camera, bool accessibility) {
        cameraAuthorized_ = camera;
        accessibilityTrusted_ = accessibility;
    }
    /// The same, read at once as a refresh would.
    void setPermissions(bool camera, bool accessibility) {
        setPermissionAnswers(camera, accessibility);
        appState_->refreshPermissions();
        settle();
    }

    /// One processed frame with this hand, tracking state and gesture, published on the main
    /// thread. Frames flow while a session is open; the first frame (and the first after
    /// `endSession`) starts one.
    void publishFrame(std::optional<HandSkeleton> hand, TrackingState state, RecognizedGestureState gesture = {}) {
        {
            std::lock_guard guard(mutex_);
            nextResult_ = HandPoseResult(std::move(hand), std::nullopt, state, 0, 0);
            nextGesture_ = std::move(gesture);
        }
        if (!sessionOpen_) {
            appState_->startTrackingSession();
            sessionOpen_ = true;
            settle();
        }
        frameHandler_(PixelBuffer::filled(2, 2, 0, 0, 0));
        settle();
    }

    /// Stops the tracking session; the next published frame starts a new one.
    void endSession() {
        appState_->stopTrackingSession();
        sessionOpen_ = false;
        settle();
    }

    /// The settings as saved in the preferences.
    VantoSettings savedSettings() const {
        UserDefaults::standard().reload();
        return VantoSettings::load();
    }

    /// Runs the work queued behind the state object and the tasks it posted.
    void settle() {
        appState_->waitForBackgroundWorkForTesting();
        QCoreApplication::processEvents();
    }

private:
    TemporaryDirectory directory_;
    FakeScreenServices services_;
    std::unique_ptr<AppLifecycleManager> appState_;
    CoordinatorServices::FrameHandler frameHandler_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cameraAuthorized_{false};
    std::atomic<bool> accessibilityTrusted_{false};
    std::atomic<int> cameraRequests_{0};
    std::mutex mutex_;
    HandPoseResult nextResult_;
    RecognizedGestureState nextGesture_;
    bool sessionOpen_ = false;
};

}  // namespace vanto::testing
