#pragma once

#include <memory>
#include <optional>

#include <QCoreApplication>

#include "App/AppLifecycleManager.h"
#include "Utilities/UserDefaults.h"
#include "app/CoordinatorTestSupport.h"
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
        engine_.startFails = false;
        appState_ = std::make_unique<AppLifecycleManager>(engine_.coordinatorServices(settings));
    }
    ~ScriptedStateFixture() { appState_.reset(); }

    AppLifecycleManager& appState() { return *appState_; }
    FakeScreenServices& services() { return services_; }
    int cameraRequests() const { return engine_.cameraRequests; }

    /// What the permission checks answer from now on; the state object reads it at its next refresh.
    void setPermissionAnswers(bool camera, bool accessibility) {
        engine_.cameraAuthorized = camera;
        engine_.accessibilityTrusted = accessibility;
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
        engine_.setNextResult(HandPoseResult(std::move(hand), std::nullopt, state, 0, 0));
        engine_.setActiveState(std::move(gesture));
        if (!sessionOpen_) {
            appState_->startTrackingSession();
            sessionOpen_ = true;
            settle();
        }
        engine_.deliverFrame();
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
    FakeCoordinatorServices engine_;
    std::unique_ptr<AppLifecycleManager> appState_;
    bool sessionOpen_ = false;
};

}  // namespace vanto::testing
