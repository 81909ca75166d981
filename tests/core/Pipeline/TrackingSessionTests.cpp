// The tracking session over a scripted engine, with the interface's thread played by the test:
// what the session posts runs when the test says so.
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Pipeline/TrackingSession.h"
#include "Utilities/TaskInbox.h"
#include "Utilities/UserDefaults.h"
#include "support/FakeTrackingEngine.h"
#include "support/SyntheticHand.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using testing::FakeTrackingEngine;
using testing::Gate;
using testing::SyntheticHand;

using Calls = std::vector<std::string>;

/// The interface's side: posted tasks wait until the test runs them; changes are counted.
class FakePublisher final : public TrackingSessionPublisher {
public:
    // Tasks are only queued here. Everything the session posts waits for runPosted, so a test can
    // look at the state before and after the interface thread would have run it.
    void post(std::function<void()> task) override { tasks_.push(std::move(task)); }
    // Counts every publication per value, so a test can check how many times a value changed, not
    // only its latest state.
    void published(SessionValue value) override { ++changes_[value]; }
    void toggleAppSwitcher() override { ++switcherToggles; }

    /// Runs the posted tasks, and those they post, in order.
    void runPosted() {
        while (tasks_.runOldest()) continue;
    }

    // A value that was never published reads as zero changes.
    int changes(SessionValue value) const {
        const auto found = changes_.find(value);
        return found == changes_.end() ? 0 : found->second;
    }

    int switcherToggles = 0;

private:
    TaskInbox tasks_;
    std::map<SessionValue, int> changes_;
};

class TrackingSessionTests : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the saved defaults at a file in the temporary directory, so each test starts with
        // nothing saved and VantoSettings::load reads back only what its session saved.
        UserDefaults::standard().setFilePath(directory_ / "defaults.json");
        engine_.allowTracking();
        // Tracking is enabled by default; tests that need it off change stored_ before calling
        // make.
        stored_.isTrackingEnabled = true;
    }

    TrackingSession& make(double terminationWaitSeconds = TrackingSessionServices::kTerminationWaitSeconds) {
        // The old session must go first. Destroying a session clears the engine's handlers, and
        // the assignment below would otherwise destroy it after the new session had registered its
        // own.
        session_.reset();
        session_ = std::make_unique<TrackingSession>(engine_.services(terminationWaitSeconds), stored_, publisher_);
        return *session_;
    }

    /// A running session.
    TrackingSession& makeTracking(double terminationWaitSeconds = TrackingSessionServices::kTerminationWaitSeconds) {
        // Start partly runs in the background, so the state reads tracking only after settle has
        // waited for that work and run its posted publications.
        auto& session = make(terminationWaitSeconds);
        session.start();
        settle();
        EXPECT_EQ(session.trackingState(), TrackingState::tracking);
        return session;
    }

    /// Lets background starts and halts finish, then runs what they posted.
    void settle() {
        // Waiting comes before running the posted tasks, because the background work posts its
        // results to the publisher.
        session_->waitForBackgroundWork();
        publisher_.runPosted();
    }

    void deliverFrame() {
        // The engine processes the frame here, but its results reach the session only when the
        // posted tasks run.
        engine_.deliverFrame();
        publisher_.runPosted();
    }

    testing::TemporaryDirectory directory_;
    FakeTrackingEngine engine_;
    FakePublisher publisher_;
    VantoSettings stored_;
    std::unique_ptr<TrackingSession> session_;
};

TEST_F(TrackingSessionTests, CreationTakesTheSettingsReadsPermissionsAndStartsNothing) {
    stored_.cursorSensitivity = 2.5;
    engine_.accessibilityTrusted = false;
    auto& session = make();
    EXPECT_EQ(session.settings().cursorSensitivity, 2.5);
    EXPECT_EQ(session.engineSettings(), session.settings());
    EXPECT_TRUE(session.isCameraAuthorized());
    EXPECT_FALSE(session.isAccessibilityTrusted());
    EXPECT_EQ(session.trackingState(), TrackingState::ready);
    EXPECT_FALSE(session.primaryHand());
    EXPECT_TRUE(is<gesture::Idle>(session.activeGesture()));
    // Creating the session registers all three engine handlers without starting capture.
    EXPECT_TRUE(engine_.frameHandler && engine_.cursorHandler && engine_.switcherHandler);
    EXPECT_EQ(engine_.count("startCapture"), 0);

    session_.reset();
    EXPECT_FALSE(engine_.frameHandler || engine_.cursorHandler || engine_.switcherHandler) << "removed with the session";
}

TEST_F(TrackingSessionTests, EverySettingsChangeReachesTheEngineCopyAtOnceWithoutSaving) {
    auto& session = make();
    VantoSettings edited = session.settings();
    edited.cursorSensitivity = 0.6;
    // setSettings passes every change to the engine copy at once and publishes it. It saves
    // nothing, so the defaults file has no entry under the settings key.
    session.setSettings(edited);
    EXPECT_EQ(session.engineSettings().cursorSensitivity, 0.6);
    VantoSettings reset;
    reset.scrollSpeed = 2.0;
    session.setSettings(reset);
    EXPECT_EQ(session.engineSettings(), reset);
    EXPECT_EQ(publisher_.changes(SessionValue::settings), 2);
    EXPECT_FALSE(UserDefaults::standard().data(VantoSettings::kStoreKey));
}

TEST_F(TrackingSessionTests, ToggleTrackingSavesAndStartsThenStopsTheSession) {
    stored_.isTrackingEnabled = false;
    auto& session = make();
    // Toggling saves the flag, starts capture in the background and inhibits under the tracking
    // activity's name.
    session.toggleTracking();
    settle();
    EXPECT_TRUE(session.settings().isTrackingEnabled);
    EXPECT_TRUE(VantoSettings::load().isTrackingEnabled);
    EXPECT_TRUE(engine_.running);
    EXPECT_EQ(session.trackingState(), TrackingState::tracking);
    EXPECT_EQ(engine_.inhibitorCalls, Calls{"inhibit:Vanto Real-time Gesture Tracking"});

    deliverFrame();
    session.toggleTracking();
    settle();
    EXPECT_FALSE(VantoSettings::load().isTrackingEnabled);
    EXPECT_FALSE(engine_.running);
    EXPECT_EQ(session.trackingState(), TrackingState::ready);
    EXPECT_FALSE(session.primaryHand());
    EXPECT_TRUE(is<gesture::Idle>(session.activeGesture()));
    EXPECT_EQ(engine_.inhibitorCalls.back(), "uninhibit");
    const auto log = engine_.callLog();
    const auto stop = std::find(log.begin(), log.end(), "stopCapture");
    ASSERT_NE(stop, log.end());
    // The teardown order: capture stops first, then the sequence is reset, buttons are released
    // and the pointer is hidden, and last come the halt and one more release.
    EXPECT_EQ(Calls(stop, log.end()), (Calls{"stopCapture", "resetSequence", "releaseHeldButtons", "hidePointer",
                                             "halt", "releaseHeldButtons"}));
}

TEST_F(TrackingSessionTests, StopWithoutASessionStillReleasesHidesAndResets) {
    stored_.isTrackingEnabled = false;
    stored_.isPaused = true;
    auto& session = make();
    // Tracking is off, so unpausing starts nothing, and the second toggle leaves the session
    // paused.
    session.togglePause();
    session.togglePause();  // paused again, nothing running
    EXPECT_EQ(session.trackingState(), TrackingState::paused);
    engine_.clearCalls();
    session.stop();
    settle();
    // stop runs the whole teardown even though no capture was ever started.
    EXPECT_EQ(engine_.callLog(),
              (Calls{"stopCapture", "resetSequence", "releaseHeldButtons", "hidePointer", "halt", "releaseHeldButtons"}));
    EXPECT_EQ(session.trackingState(), TrackingState::ready);
    EXPECT_TRUE(engine_.inhibitorCalls.empty()) << "no activity was held";
}

TEST_F(TrackingSessionTests, StartOutcomes) {
    struct Case {
        bool cameraAuthorized;
        bool startFails;
        TrackingState expected;
    } cases[] = {
        {true, false, TrackingState::tracking},
        {false, false, TrackingState::permissionRequired},
        {true, true, TrackingState::error},
    };
    // Each case builds a fresh session with its own camera and start-failure settings. Without
    // authorization startCapture is never called, and the tracking flag stays enabled in every
    // case.
    for (const Case& c : cases) {
        engine_.cameraAuthorized = c.cameraAuthorized;
        engine_.startFails = c.startFails;
        auto& session = make();
        session.start();
        settle();
        EXPECT_EQ(session.trackingState(), c.expected) << title(c.expected);
        EXPECT_EQ(session.isCameraAuthorized(), c.cameraAuthorized);
        EXPECT_EQ(engine_.count("startCapture"), c.cameraAuthorized ? 1 : 0);
        EXPECT_TRUE(session.settings().isTrackingEnabled);
        engine_.clearCalls();
    }
}

TEST_F(TrackingSessionTests, AutomaticStartOnlyWhenAllowedAndNothingRuns) {
    struct Case {
        const char* name;
        bool camera, accessibility, enabled, paused, running;
        bool starts;
    } cases[] = {
        {"all allow", true, true, true, false, false, true},
        {"no camera access", false, true, true, false, false, false},
        {"not trusted", true, false, true, false, false, false},
        {"tracking off", true, true, false, false, false, false},
        {"paused", true, true, true, true, false, false},
        {"capture already running", true, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        engine_.cameraAuthorized = c.camera;
        engine_.accessibilityTrusted = c.accessibility;
        stored_.isTrackingEnabled = c.enabled;
        stored_.isPaused = c.paused;
        engine_.running = c.running;
        auto& session = make();
        // refreshPermissions reads both permissions and starts capture automatically only when
        // every condition of the case allows it. Already-running capture also counts as a reason
        // not to start.
        session.refreshPermissions();
        settle();
        EXPECT_EQ(engine_.count("startCapture"), c.starts ? 1 : 0) << c.name;
        EXPECT_EQ(session.isCameraAuthorized(), c.camera) << c.name;
        EXPECT_EQ(session.isAccessibilityTrusted(), c.accessibility) << c.name;
        engine_.clearCalls();
    }
}

TEST_F(TrackingSessionTests, NoHandInViewDoesNotRestartCaptureOnEveryTick) {
    auto& session = makeTracking();
    const int stateChangesBefore = publisher_.changes(SessionValue::trackingState);
    // Capture keeps running, so no refresh starts it again. The state publishes one change to
    // noHandDetected, not one per tick.
    for (int tick = 0; tick < 4; ++tick) {
        deliverFrame();
        session.refreshPermissions();
        settle();
    }
    EXPECT_EQ(session.trackingState(), TrackingState::noHandDetected);
    EXPECT_EQ(publisher_.changes(SessionValue::trackingState) - stateChangesBefore, 1);
    EXPECT_EQ(engine_.count("startCapture"), 1);
}

TEST_F(TrackingSessionTests, FailedStartIsRetriedByTheNextTick) {
    engine_.startFails = true;
    auto& session = make();
    // The failed start leaves the error state. The next refresh makes a new automatic start, which
    // succeeds, giving two startCapture calls.
    session.refreshPermissions();
    settle();
    EXPECT_EQ(session.trackingState(), TrackingState::error);
    engine_.startFails = false;
    session.refreshPermissions();
    settle();
    EXPECT_EQ(session.trackingState(), TrackingState::tracking);
    EXPECT_EQ(engine_.count("startCapture"), 2);
}

TEST_F(TrackingSessionTests, StopWhileAStartWaitsForTheCamera) {
    enum Step { stop, start };
    struct Case {
        const char* name;
        std::vector<Step> steps;  ///< while the first start waits for the camera
        bool running;
        TrackingState state;
        int captureStarts;
    } cases[] = {
        // Capture that started after the stop is stopped again.
        {"stop", {stop}, false, TrackingState::ready, 1},
        // The second start waits behind the first and finds its session over.
        {"stop, start, stop", {stop, start, stop}, false, TrackingState::ready, 1},
        // A newer session wants the camera: the first start's capture is kept.
        {"stop, start", {stop, start}, true, TrackingState::tracking, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_.running = false;
        // The gate holds the first startCapture open, and waitForCall returns once the start is
        // inside it. The steps therefore run while that start waits for the camera.
        Gate gate;
        engine_.startGate = &gate;
        auto& session = make();
        session.start();
        engine_.waitForCall("startCapture");
        for (Step step : c.steps) {
            if (step == stop) session.stop();
            else session.start();
        }
        // Opening the gate lets the held start finish; settle then waits for every start and halt
        // the steps queued.
        gate.open();
        settle();
        EXPECT_EQ(engine_.running, c.running);
        EXPECT_EQ(session.trackingState(), c.state);
        EXPECT_EQ(engine_.count("startCapture"), c.captureStarts);
        EXPECT_FALSE(session.isStartPending());
        // The session is destroyed and the gate detached before the next iteration, since the
        // engine holds a pointer to this iteration's local gate.
        session_.reset();
        engine_.startGate = nullptr;
        engine_.clearCalls();
    }
}

TEST_F(TrackingSessionTests, PauseReleasesAndHidesWhileTheCameraKeepsRunning) {
    auto& session = makeTracking();
    engine_.clearCalls();
    // Pausing saves the flag, passes it to the engine copy, and releases buttons and hides the
    // pointer at once, while capture keeps running.
    session.togglePause();
    EXPECT_TRUE(VantoSettings::load().isPaused);
    EXPECT_TRUE(session.engineSettings().isPaused);
    EXPECT_EQ(engine_.callLog(), (Calls{"releaseHeldButtons", "hidePointer"}));
    EXPECT_EQ(session.trackingState(), TrackingState::paused);
    EXPECT_TRUE(engine_.running);

    engine_.setNextResult(SyntheticHand().pointing().result(10.0));
    // Frames that arrive while paused still publish the hand, but their processing ends in halt
    // rather than recognize.
    deliverFrame();
    EXPECT_TRUE(session.primaryHand());
    EXPECT_EQ(session.trackingState(), TrackingState::paused);
    EXPECT_EQ(engine_.callLog().back(), "halt");

    // Resuming while capture runs returns straight to tracking, and the next frame is recognised
    // again.
    session.togglePause();
    EXPECT_EQ(session.trackingState(), TrackingState::tracking);
    deliverFrame();
    EXPECT_EQ(engine_.callLog().back(), "recognize");
}

TEST_F(TrackingSessionTests, ResumeWithNothingRunningLeavesTheStateToTheAutomaticStart) {
    struct Case {
        bool trackingEnabled;
        int captureStarts;
        TrackingState state;
    } cases[] = {
        {true, 1, TrackingState::tracking},
        {false, 0, TrackingState::ready},  // resuming publishes that nothing runs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackingEnabled ? "tracking on" : "tracking off");
        engine_.running = false;
        stored_.isTrackingEnabled = c.trackingEnabled;
        stored_.isPaused = true;
        auto& session = make();
        // Paused at creation with nothing running, so the refresh starts nothing. Resuming then
        // leaves the decision to the automatic start, which starts capture only when tracking is
        // enabled.
        session.refreshPermissions();
        settle();
        EXPECT_EQ(engine_.count("startCapture"), 0) << "nothing starts while paused";
        session.togglePause();
        settle();
        EXPECT_EQ(engine_.count("startCapture"), c.captureStarts);
        EXPECT_EQ(session.trackingState(), c.state);
        engine_.clearCalls();
    }
}

TEST_F(TrackingSessionTests, FramePublication) {
    auto& session = makeTracking();
    const HandPoseResult withHand = SyntheticHand().pointing().result(10.0);
    struct Case {
        const char* name;
        HandPoseResult result;
        TrackingState expected;
        bool hasHand;
    } cases[] = {
        {"hand", withHand, TrackingState::tracking, true},
        {"no hand", HandPoseResult::empty(TrackingState::noHandDetected), TrackingState::noHandDetected, false},
        {"detector failed", HandPoseResult::empty(TrackingState::error), TrackingState::error, false},
    };
    for (const Case& c : cases) {
        engine_.setNextResult(c.result);
        // The active gesture comes from the engine's state, set in each case to match whether a
        // hand is present.
        engine_.setActiveState(c.hasHand ? RecognizedGestureState{gesture::Pointing{{0.5, 0.5}}} : gesture::Idle{});
        deliverFrame();
        EXPECT_EQ(session.trackingState(), c.expected) << c.name;
        EXPECT_EQ(session.primaryHand().has_value(), c.hasHand) << c.name;
        EXPECT_EQ(is<gesture::Pointing>(session.activeGesture()), c.hasHand) << c.name;
    }

    // The busy detector's frame is counted as dropped and changes nothing published.
    engine_.setNextResult(withHand);
    deliverFrame();
    engine_.setNextResult(std::nullopt);
    const int handChanges = publisher_.changes(SessionValue::primaryHand);
    // The nullopt result is dropped. The hand from the previous frame stays, no hand change is
    // published, and one dropped frame is counted.
    deliverFrame();
    EXPECT_EQ(publisher_.changes(SessionValue::primaryHand), handChanges);
    EXPECT_TRUE(session.primaryHand());
    EXPECT_EQ(engine_.diagnostics.droppedFrameCount(), 1);
}

TEST_F(TrackingSessionTests, FramesAfterAStopPublishNothing) {
    auto& session = makeTracking();
    engine_.setNextResult(SyntheticHand().pointing().result(10.0));
    engine_.deliverFrame();  // processed, publication still queued
    session.stop();
    deliverFrame();  // arrives after the stop
    settle();
    // Both the publication queued before the stop and the later frame run after it, yet the
    // session stays ready with no hand.
    EXPECT_EQ(session.trackingState(), TrackingState::ready);
    EXPECT_FALSE(session.primaryHand());
}

TEST_F(TrackingSessionTests, PointerUpdateQueuedBeforeAPauseDoesNotShowThePanel) {
    auto& session = makeTracking();
    engine_.cursorHandler(ScreenPoint{300, 200}, gesture::Pointing{{0.5, 0.5}});
    publisher_.runPosted();
    // The first update ran before the pause and is marked active. This one runs after the pause
    // and is delivered as inactive.
    engine_.cursorHandler(ScreenPoint{310, 200}, gesture::Pointing{{0.5, 0.5}});  // queued before the pause
    session.togglePause();
    publisher_.runPosted();
    ASSERT_EQ(engine_.pointerUpdates.size(), 2u);
    EXPECT_TRUE(engine_.pointerUpdates[0].isTrackingActive);
    EXPECT_EQ(engine_.pointerUpdates[0].point, (ScreenPoint{300, 200}));
    EXPECT_FALSE(engine_.pointerUpdates[1].isTrackingActive);
}

TEST_F(TrackingSessionTests, EndingTheSessionWithAFrameInFlight) {
    enum class End { stop, quit };
    struct Case {
        const char* name;
        End end;
        double terminationWaitSeconds;
        bool frameFinishesDuringTheEnd;  ///< the camera's stop lets the frame go on
        Calls whenTheEndReturns;
        Calls afterTheFrame;
    } cases[] = {
        // The halt runs after the frame that was in flight.
        {"stop", End::stop, TrackingSessionServices::kTerminationWaitSeconds, false,
         {"stopCapture", "resetSequence", "releaseHeldButtons", "hidePointer"},
         {"recognize", "halt", "releaseHeldButtons"}},
        // Quitting waits for the frame (a wait it never needs in full), then halts behind it.
        {"quit, the frame finishes in time", End::quit, 300, true,
         {"stopCapture", "recognize", "halt", "releaseHeldButtons", "finishInputEvents"},
         {}},
        // Quitting does not wait for a frame that does not finish in time: buttons are released at once.
        {"quit, the frame does not finish in time", End::quit, 0, false,
         {"stopCapture", "releaseHeldButtons", "finishInputEvents"},
         {"recognize"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& session = makeTracking(c.terminationWaitSeconds);
        engine_.setNextResult(SyntheticHand().pointing().result(10.0));
        Gate gate;
        // frameInFlight runs a camera thread whose frame stays in processing until the gate opens.
        std::thread camera = engine_.frameInFlight(gate);
        engine_.clearCalls();
        // In the first quit case, stopping the camera opens the gate, so the frame finishes within
        // the wait. In the other cases the gate stays closed until the end has returned.
        if (c.frameFinishesDuringTheEnd) engine_.onStopCapture = [&gate] { gate.open(); };
        if (c.end == End::stop) session.stop();
        else session.prepareForTermination();
        // Only the calls made before stop or prepareForTermination returned are checked here. The
        // rest follow once the frame is let go.
        EXPECT_EQ(engine_.callLog(), c.whenTheEndReturns);
        gate.open();
        camera.join();
        settle();
        Calls all = c.whenTheEndReturns;
        all.insert(all.end(), c.afterTheFrame.begin(), c.afterTheFrame.end());
        // A stop defers its halt behind the frame. Quitting with enough wait halts inside the
        // call. Quitting with no wait releases at once, and the late frame only recognises.
        EXPECT_EQ(engine_.callLog(), all);
        EXPECT_EQ(engine_.inhibitorCalls.back(), "uninhibit");
        if (c.end == End::quit) {
            // Quitting passes its termination wait on to finishInputEvents; only a stop returns
            // the state to ready.
            EXPECT_EQ(engine_.finishWaits.back(), c.terminationWaitSeconds);
        } else {
            EXPECT_EQ(session.trackingState(), TrackingState::ready);
        }
        // The hook is cleared so that it cannot outlive the gate of this iteration that it
        // references.
        engine_.onStopCapture = nullptr;
        session_.reset();
        engine_.clearCalls();
    }
}

TEST_F(TrackingSessionTests, EngineCallbacksReachTheInterfaceOnlyAsPostedTasks) {
    auto& session = makeTracking();
    engine_.setNextResult(SyntheticHand().pointing().result(10.0));
    // The engine's callbacks run on another thread, and each one only posts to the publisher.
    std::thread engineThread([&] {
        engine_.deliverFrame();
        engine_.cursorHandler(ScreenPoint{300, 200}, gesture::Pointing{{0.5, 0.5}});
        engine_.switcherHandler();
    });
    engineThread.join();
    EXPECT_FALSE(session.primaryHand());
    EXPECT_TRUE(engine_.pointerUpdates.empty());
    EXPECT_EQ(publisher_.switcherToggles, 0);
    publisher_.runPosted();
    EXPECT_TRUE(session.primaryHand());
    EXPECT_EQ(engine_.pointerUpdates.size(), 1u);
    EXPECT_EQ(publisher_.switcherToggles, 1);

    // Work posted before the session went away finds nothing to do.
    engine_.switcherHandler();
    session_.reset();
    publisher_.runPosted();
    EXPECT_EQ(publisher_.switcherToggles, 1);
}

TEST_F(TrackingSessionTests, TelemetryTickRefreshesThePermissionsThenPublishesTheFigures) {
    auto& session = make();
    // The two recorded inferences give 2.0 FPS and a mean of 15 ms, the average of 10 and 20.
    engine_.diagnostics.recordInference(10.0, 1.0);
    engine_.diagnostics.recordInference(20.0, 1.5);
    session.telemetryTick();
    EXPECT_EQ(session.currentFPS(), 2.0);
    EXPECT_EQ(session.currentInferenceMs(), 15.0);
    EXPECT_EQ(publisher_.changes(SessionValue::currentFPS), 1);
    session.telemetryTick();
    EXPECT_EQ(publisher_.changes(SessionValue::currentFPS), 1) << "unchanged figures publish nothing";
    // The tick also refreshed the permissions, which started capture in the background; settle
    // waits for that start.
    settle();
    EXPECT_EQ(engine_.count("startCapture"), 1) << "the automatic start applies";
}

}  // namespace
}  // namespace vanto
