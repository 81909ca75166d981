#include "Pipeline/TrackingSession.h"

#include <exception>
#include <mutex>

#include "Camera/CameraFrameProvider.h"
#include "Gestures/GestureProcessor.h"
#include "Input/InputControls.h"
#include "Pipeline/FramePipeline.h"
#include "Pipeline/IdleInhibitor.h"
#include "Pipeline/PointerPanel.h"
#include "Pipeline/TrackingPermissions.h"
#include "Utilities/DiagnosticsLogger.h"
#include "Utilities/SerialQueue.h"
#include "Vision/HandPoseProcessor.h"

namespace vanto {

/// What work on other threads holds of the session: a way to post a task that runs with the
/// session on the interface's thread. The session clears `owner` when it goes away; posting
/// then does nothing, and a task already posted finds no session and does nothing either.
struct TrackingSession::Link {
    std::mutex mutex;
    TrackingSession* owner = nullptr;
    TrackingSessionPublisher* publisher = nullptr;

    TrackingSession* current() {
        std::lock_guard guard(mutex);
        return owner;
    }

    template <typename Task>
    static void post(const std::shared_ptr<Link>& link, Task&& task) {
        std::lock_guard guard(link->mutex);
        if (!link->owner) return;
        link->publisher->post([link, task = std::forward<Task>(task)]() mutable {
            if (TrackingSession* session = link->current()) task(*session);
        });
    }
};

TrackingSession::TrackingSession(TrackingSessionServices services, const VantoSettings& settings,
                                 TrackingSessionPublisher& publisher)
    : services_(services),
      publisher_(publisher),
      settings_(settings),
      pipeline_(std::make_shared<FramePipeline>(
          FrameStages{
              .handPose = services.handPose,
              .diagnostics = services.diagnostics,
              .input = services.input,
              .recognizer = services.recognizer,
          },
          settings)),
      link_(std::make_shared<Link>()),
      startQueue_(std::make_unique<SerialQueue>("com.vanto.coordinator.start", QualityOfService::userInitiated)),
      haltQueue_(std::make_unique<SerialQueue>("com.vanto.coordinator.halt", QualityOfService::userInteractive)) {
    link_->owner = this;
    link_->publisher = &publisher_;
    isCameraAuthorized_ = services_.permissions.isCameraAuthorized();
    isAccessibilityTrusted_ = services_.permissions.isAccessibilityTrusted();
    installEngineCallbacks();
}

TrackingSession::~TrackingSession() {
    {
        std::lock_guard guard(link_->mutex);
        link_->owner = nullptr;
    }
    pipeline_->close();
    pipeline_->waitForFrameInFlight();
    services_.camera.setFrameHandler({});
    services_.recognizer.setOnCursorUpdate({});
    services_.input.setAppSwitcherHandler({});
    // Queued work finishes first; what it posts finds no session any more.
    startQueue_.reset();
    haltQueue_.reset();
    endTrackingActivity();
}

// Published values ------------------------------------------------------------------------------

template <typename Value>
void TrackingSession::assign(Value& field, Value value, SessionValue which) {
    if (field == value) return;
    field = std::move(value);
    publisher_.published(which);
}

void TrackingSession::setSettings(const VantoSettings& settings) {
    settings_ = settings;
    pipeline_->settingsHolder().store(settings_);
    publisher_.published(SessionValue::settings);
}

void TrackingSession::setPrimaryHand(std::optional<HandSkeleton> hand) {
    // Two hands are not compared: every frame with a hand is published.
    if (!hand && !primaryHand_) return;
    primaryHand_ = std::move(hand);
    publisher_.published(SessionValue::primaryHand);
}

void TrackingSession::setActiveGesture(RecognizedGestureState state) {
    assign(activeGesture_, std::move(state), SessionValue::activeGesture);
}

void TrackingSession::setCameraAuthorized(bool authorized) {
    assign(isCameraAuthorized_, authorized, SessionValue::isCameraAuthorized);
}

void TrackingSession::setAccessibilityTrusted(bool trusted) {
    assign(isAccessibilityTrusted_, trusted, SessionValue::isAccessibilityTrusted);
}

// Operations ------------------------------------------------------------------------------------

void TrackingSession::start() {
    if (!holdsTrackingActivity_) {
        services_.idleInhibitor.inhibit(kTrackingActivityReason);
        holdsTrackingActivity_ = true;
    }
    const std::uint64_t generation = generation_;
    pipeline_->open(generation);
    ++pendingStarts_;
    startQueue_->async([link = link_, pipeline = pipeline_, services = &services_, generation] {
        const bool granted = services->permissions.requestCameraAccess();
        const bool trusted = services->permissions.isAccessibilityTrusted();
        Link::post(link, [=](TrackingSession& session) { session.applyStartPermissions(generation, granted, trusted); });
        bool started = false;
        // A stop that came first wins: capture is not started for a session already over.
        if (granted && pipeline->isOpen() && pipeline->generation() == generation) {
            try {
                services->camera.startCapture();
                started = true;
            } catch (const std::exception&) {
                started = false;
            }
        }
        Link::post(link, [=](TrackingSession& session) { session.finishStart(generation, granted, started); });
    });
}

void TrackingSession::applyStartPermissions(std::uint64_t generation, bool accessGranted, bool accessibilityTrusted) {
    if (generation != generation_) return;
    setCameraAuthorized(accessGranted);
    setAccessibilityTrusted(accessibilityTrusted);
}

void TrackingSession::finishStart(std::uint64_t generation, bool accessGranted, bool captureStarted) {
    --pendingStarts_;
    if (generation != generation_) {
        // The session was stopped while this start waited. Undo a capture start that slipped in
        // after the stop, unless a newer session wants the camera.
        if (captureStarted && !pipeline_->isOpen()) services_.camera.stopCapture();
        return;
    }
    if (!accessGranted) setTrackingState(TrackingState::permissionRequired);
    else setTrackingState(captureStarted ? TrackingState::tracking : TrackingState::error);
}

void TrackingSession::stop() {
    endTrackingActivity();
    ++generation_;
    pipeline_->close();
    services_.camera.stopCapture();
    services_.handPose.resetSequence();
    services_.input.releaseHeldButtons();
    services_.pointerPanel.hide();
    setTrackingState(TrackingState::ready);
    setPrimaryHand(std::nullopt);
    setActiveGesture(gesture::Idle{});
    haltQueue_->async([pipeline = pipeline_] { pipeline->halt(); });
}

void TrackingSession::toggleTracking() {
    VantoSettings next = settings_;
    next.isTrackingEnabled = !next.isTrackingEnabled;
    setSettings(next);
    settings_.save();
    if (settings_.isTrackingEnabled) start();
    else stop();
}

void TrackingSession::togglePause() {
    VantoSettings next = settings_;
    next.isPaused = !next.isPaused;
    setSettings(next);
    settings_.save();
    if (settings_.isPaused) {
        services_.input.releaseHeldButtons();
        services_.pointerPanel.hide();
        setTrackingState(TrackingState::paused);
        return;
    }
    if (services_.camera.isRunning()) {
        setTrackingState(TrackingState::tracking);
        return;
    }
    // Nothing runs (launched paused, or tracking off): the automatic start decides.
    setTrackingState(TrackingState::ready);
    refreshPermissions();
}

void TrackingSession::refreshPermissions() {
    // A camera that is running was opened with access, and its frames keep coming whatever the
    // check says now (a replayed folder removed while it plays, a group changed after login):
    // while it runs, access counts as granted, so that no screen asks for access beside a picture.
    const bool cameraAuthorized = services_.camera.isRunning() || services_.permissions.isCameraAuthorized();
    const bool accessibilityTrusted = services_.permissions.isAccessibilityTrusted();
    setCameraAuthorized(cameraAuthorized);
    setAccessibilityTrusted(accessibilityTrusted);

    if (!cameraAuthorized || !accessibilityTrusted) return;
    if (!settings_.isTrackingEnabled || settings_.isPaused) return;
    // Start only when nothing runs or is starting: a session without a hand in view keeps running.
    if (pendingStarts_ > 0 || services_.camera.isRunning()) return;
    start();
}

void TrackingSession::telemetryTick() {
    refreshPermissions();
    assign(currentFPS_, services_.diagnostics.currentFPS(), SessionValue::currentFPS);
    assign(currentInferenceMs_, services_.diagnostics.averageInferenceMs(), SessionValue::currentInferenceMs);
}

void TrackingSession::prepareForTermination() {
    ++generation_;
    pipeline_->close();
    services_.camera.stopCapture();
    // Waits (bounded) for a frame still being processed, halts the recogniser behind it and
    // releases held buttons.
    pipeline_->halt(services_.terminationWaitSeconds);
    services_.input.finishInputEvents(services_.terminationWaitSeconds);
    endTrackingActivity();
}

void TrackingSession::endTrackingActivity() {
    if (!holdsTrackingActivity_) return;
    services_.idleInhibitor.release();
    holdsTrackingActivity_ = false;
}

// Engine callbacks --------------------------------------------------------------------------------

void TrackingSession::installEngineCallbacks() {
    services_.input.setAppSwitcherHandler([link = link_] {
        Link::post(link, [](TrackingSession& session) { session.publisher_.toggleAppSwitcher(); });
    });
    services_.camera.setFrameHandler([link = link_, pipeline = pipeline_](const PixelBuffer& frame) {
        std::optional<FrameOutcome> outcome = pipeline->processFrame(frame);
        if (!outcome) return;
        Link::post(link, [outcome = std::move(*outcome)](TrackingSession& session) {
            session.publishFrame(outcome.generation, outcome.result, outcome.state);
        });
    });
    services_.recognizer.setOnCursorUpdate(
        [link = link_, pipeline = pipeline_](ScreenPoint point, const RecognizedGestureState& state) {
            // The frame's settings are shared with the interface's thread, not copied.
            std::shared_ptr<const VantoSettings> settings = pipeline->settingsHolder().current();
            const std::uint64_t generation = pipeline->generation();
            Link::post(link, [=, settings = std::move(settings)](TrackingSession& session) {
                session.applyCursorUpdate(generation, point, state, *settings);
            });
        });
}

void TrackingSession::publishFrame(std::uint64_t generation, const HandPoseResult& result,
                                   const RecognizedGestureState& state) {
    // A frame of a session that has since stopped publishes nothing: the stop's reset stands.
    if (generation != generation_) return;
    setPrimaryHand(result.primaryHand);
    setTrackingState(settings_.isPaused ? TrackingState::paused : result.state);
    setActiveGesture(state);
}

void TrackingSession::applyCursorUpdate(std::uint64_t generation, ScreenPoint point,
                                        const RecognizedGestureState& state, const VantoSettings& snapshot) {
    if (generation != generation_) return;
    // The settings may have changed since the frame (a pause): the panel shows only while
    // both the frame's copy and the current settings say tracking is active.
    const bool isTrackingActive = snapshot.isTrackingEnabled && !snapshot.isPaused &&
                                  settings_.isTrackingEnabled && !settings_.isPaused;
    services_.pointerPanel.update(point, state, snapshot.pointer, isTrackingActive);
}

// Tests -----------------------------------------------------------------------------------------------

void TrackingSession::waitForBackgroundWork() {
    startQueue_->drain();
    haltQueue_->drain();
}

VantoSettings TrackingSession::engineSettings() const { return pipeline_->settingsHolder().snapshot(); }

void TrackingSession::publishFrameForTesting(const HandPoseResult& result, const RecognizedGestureState& state) {
    publishFrame(generation_, result, state);
}

}  // namespace vanto
