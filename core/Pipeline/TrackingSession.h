#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Configuration/VantoSettings.h"
#include "Gestures/GestureDefinitions.h"
#include "Utilities/Geometry.h"
#include "Vision/HandLandmark.h"
#include "Vision/HandPoseResult.h"

namespace vanto {

class CameraFrameProvider;
class DiagnosticsLogger;
class FramePipeline;
class GestureProcessor;
class HandPoseProcessor;
class IdleInhibitor;
class InputControls;
class PointerPanel;
class SerialQueue;
class TrackingPermissions;

/// Everything a tracking session drives. Each service must outlive the session.
struct TrackingSessionServices {
    static constexpr double kTerminationWaitSeconds = 1.0;

    CameraFrameProvider& camera;
    HandPoseProcessor& handPose;
    GestureProcessor& recognizer;
    InputControls& input;
    TrackingPermissions& permissions;
    /// Keeps the desktop awake from a session's start to its stop.
    IdleInhibitor& idleInhibitor;
    PointerPanel& pointerPanel;
    /// Frame rate, inference time and dropped frames of the frame path.
    DiagnosticsLogger& diagnostics;
    /// How long quitting waits for a frame still being processed, and then for queued click and
    /// shortcut sequences.
    double terminationWaitSeconds = kTerminationWaitSeconds;
};

/// The values a tracking session publishes to the user interface.
enum class SessionValue {
    settings,
    trackingState,
    currentFPS,
    currentInferenceMs,
    primaryHand,
    activeGesture,
    isCameraAuthorized,
    isAccessibilityTrusted,
};

/// How a tracking session reaches the user interface, which lives on one thread of its own
/// (the interface's thread, the main thread in the application).
class TrackingSessionPublisher {
public:
    virtual ~TrackingSessionPublisher() = default;

    /// Runs `task` on the interface's thread in a later turn and returns at once, never waiting
    /// for it; called from any thread. Tasks run in the order they were posted.
    virtual void post(std::function<void()> task) = 0;
    /// `value` of the session has just changed (interface thread).
    virtual void published(SessionValue value) = 0;
    /// The engine asked for the application switcher to be shown, or hidden when it shows
    /// (interface thread).
    virtual void toggleAppSwitcher() = 0;
};

/// The tracking session: the period in which the camera runs and its frames drive the engine.
/// It holds the user's settings as the interface edits them and the engine's lock-guarded copy,
/// starts and stops capture, pauses and resumes the engine without stopping the camera, re-reads
/// the permissions it depends on and starts by itself when they and the settings allow; every
/// camera frame goes through its `FramePipeline` and the outcome is published.
///
/// Its values and operations belong to the interface's thread. Work on other threads (capture
/// starts, camera frames, the engine's callbacks) reaches it only as tasks posted through the
/// publisher; a stop bumps the session's generation, and late work of an older generation
/// changes nothing.
class TrackingSession {
public:
    /// Reason given to the desktop for keeping it awake while tracking.
    static constexpr const char* kTrackingActivityReason = "Vanto Real-time Gesture Tracking";

    /// Reads both permissions and installs the frame handler, the cursor-update callback and the
    /// switcher callback; starts nothing.
    TrackingSession(TrackingSessionServices services, const VantoSettings& settings,
                    TrackingSessionPublisher& publisher);
    ~TrackingSession();

    TrackingSession(const TrackingSession&) = delete;
    TrackingSession& operator=(const TrackingSession&) = delete;

    // Published values -------------------------------------------------------------------------

    /// The whole user configuration. Every write reaches the engine's copy before it returns;
    /// nothing is saved here.
    const VantoSettings& settings() const { return settings_; }
    void setSettings(const VantoSettings& settings);
    TrackingState trackingState() const { return trackingState_; }
    double currentFPS() const { return currentFPS_; }
    double currentInferenceMs() const { return currentInferenceMs_; }
    const std::optional<HandSkeleton>& primaryHand() const { return primaryHand_; }
    const RecognizedGestureState& activeGesture() const { return activeGesture_; }
    bool isCameraAuthorized() const { return isCameraAuthorized_; }
    /// The onboarding walkthrough stores the answer of its own camera request here.
    void setCameraAuthorized(bool authorized);
    bool isAccessibilityTrusted() const { return isAccessibilityTrusted_; }

    // Operations -------------------------------------------------------------------------------

    /// Keeps the desktop awake and starts capture on a worker; the outcome is published later.
    void start();
    /// Stops capture, releases held buttons, hides the pointer panel and publishes `ready`;
    /// the recogniser halts behind any frame still being processed.
    void stop();
    /// Flips and saves the tracking switch, then starts or stops.
    void toggleTracking();
    /// Flips and saves the pause; pausing releases held buttons, hides the pointer panel and
    /// publishes `paused`. The camera keeps running.
    void togglePause();
    /// Re-reads both permissions and starts when they and the settings allow it and nothing runs
    /// or is starting. Camera access counts as granted while the camera runs.
    void refreshPermissions();
    /// `refreshPermissions()`, then publishes the frame rate and the mean inference time.
    void telemetryTick();
    /// For quitting: stops capture, waits a bounded time for the frame in flight and halts the
    /// engine behind it, lets queued input finish, releases held buttons and ends the idle
    /// inhibition. Safe to call more than once.
    void prepareForTermination();

    // For tests --------------------------------------------------------------------------------

    /// True while a start of capture is under way on its worker.
    bool isStartPending() const { return pendingStarts_ > 0; }
    /// Waits until no capture start is in flight and the engine's halt queue is empty; what
    /// they posted is left to the publisher.
    void waitForBackgroundWork();
    /// The engine's copy of the settings, as the camera thread sees it.
    VantoSettings engineSettings() const;
    /// Publishes a processed frame's hand, tracking state and gesture as the frame path does.
    void publishFrameForTesting(const HandPoseResult& result, const RecognizedGestureState& state = {});

private:
    struct Link;

    template <typename Value>
    void assign(Value& field, Value value, SessionValue which);
    void setTrackingState(TrackingState state) { assign(trackingState_, state, SessionValue::trackingState); }
    void setPrimaryHand(std::optional<HandSkeleton> hand);
    void setActiveGesture(RecognizedGestureState state);
    void setAccessibilityTrusted(bool trusted);

    void installEngineCallbacks();
    void applyStartPermissions(std::uint64_t generation, bool accessGranted, bool accessibilityTrusted);
    void finishStart(std::uint64_t generation, bool accessGranted, bool captureStarted);
    void publishFrame(std::uint64_t generation, const HandPoseResult& result, const RecognizedGestureState& state);
    void applyCursorUpdate(std::uint64_t generation, ScreenPoint point, const RecognizedGestureState& state,
                           const VantoSettings& snapshot);
    void endTrackingActivity();

    TrackingSessionServices services_;
    TrackingSessionPublisher& publisher_;

    // Published values.
    VantoSettings settings_;
    TrackingState trackingState_ = TrackingState::ready;
    double currentFPS_ = 0;
    double currentInferenceMs_ = 0;
    std::optional<HandSkeleton> primaryHand_;
    RecognizedGestureState activeGesture_;
    bool isCameraAuthorized_ = false;
    bool isAccessibilityTrusted_ = false;

    std::shared_ptr<FramePipeline> pipeline_;
    std::shared_ptr<Link> link_;
    /// Runs the capture starts, which wait for the permission answer and the camera.
    std::unique_ptr<SerialQueue> startQueue_;
    /// Runs the halt that follows a stop, behind any frame still being processed.
    std::unique_ptr<SerialQueue> haltQueue_;
    bool holdsTrackingActivity_ = false;
    /// Bumped by every stop: a start that finishes in another generation changes nothing.
    std::uint64_t generation_ = 0;
    int pendingStarts_ = 0;
};

}  // namespace vanto
