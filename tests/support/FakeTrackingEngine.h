#pragma once

// Every service a tracking session drives, as one fake that records what it is asked to do.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Camera/CameraFrameProvider.h"
#include "Configuration/VantoSettings.h"
#include "Gestures/GestureProcessor.h"
#include "Input/InputControls.h"
#include "Pipeline/IdleInhibitor.h"
#include "Pipeline/PointerPanel.h"
#include "Pipeline/TrackingPermissions.h"
#include "Pipeline/TrackingSession.h"
#include "Utilities/DiagnosticsLogger.h"
#include "Vision/HandPoseProcessor.h"

namespace vanto::testing {

/// A one-shot gate a fake blocks on until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard guard(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

/// The camera, detector, recogniser, input, permissions, idle inhibitor and pointer panel of a
/// machine the test scripts. Out of the box nothing is there: no permission, a camera that fails
/// to start and a detector that is always busy. Calls are logged by name ("startCapture",
/// "recognize" or "halt" as the frame's settings say, "hidePointer", ...); the idle inhibitor
/// keeps a log of its own.
class FakeTrackingEngine : public CameraFrameProvider,
                          public HandPoseProcessor,
                          public GestureProcessor,
                          public InputControls,
                          public TrackingPermissions,
                          public IdleInhibitor,
                          public PointerPanel {
public:
    struct PointerUpdate {
        ScreenPoint point;
        bool isTrackingActive;
    };

    /// The session's view of this engine.
    TrackingSessionServices services(double terminationWaitSeconds = TrackingSessionServices::kTerminationWaitSeconds) {
        return TrackingSessionServices{
            .camera = *this,
            .handPose = *this,
            .recognizer = *this,
            .input = *this,
            .permissions = *this,
            .idleInhibitor = *this,
            .pointerPanel = *this,
            .diagnostics = diagnostics,
            .terminationWaitSeconds = terminationWaitSeconds,
        };
    }

    // What the test scripts ----------------------------------------------------------------------

    std::atomic<bool> cameraAuthorized{false};
    std::atomic<bool> accessibilityTrusted{false};
    std::atomic<bool> startFails{true};
    std::atomic<bool> running{false};
    /// When set, startCapture waits on it.
    Gate* startGate = nullptr;
    /// Called once the camera is asked to stop (on the caller's thread).
    std::function<void()> onStopCapture;

    /// Both permissions granted, a camera that starts and a detector that sees no hand.
    void allowTracking() {
        cameraAuthorized = true;
        accessibilityTrusted = true;
        startFails = false;
        setNextResult(HandPoseResult::empty(TrackingState::noHandDetected));
    }

    /// What the detector returns for the next frames; none: busy.
    void setNextResult(std::optional<HandPoseResult> result) {
        std::lock_guard guard(mutex_);
        nextResult_ = std::move(result);
    }
    /// The recogniser's active state from now on.
    void setActiveState(RecognizedGestureState state) {
        std::lock_guard guard(mutex_);
        state_ = std::move(state);
    }

    // Driving the installed handlers ---------------------------------------------------------------

    /// One camera frame, processed on the calling thread.
    void deliverFrame() { frameHandler(PixelBuffer::filled(4, 4, 0, 0, 0)); }

    /// A frame delivered on another thread, held inside detection until `gate` opens.
    std::thread frameInFlight(Gate& gate) {
        std::promise<void> entered;
        {
            std::lock_guard guard(mutex_);
            held_ = Hold{&gate, &entered};
        }
        std::thread camera([this] { deliverFrame(); });
        entered.get_future().wait();
        return camera;
    }

    FrameHandler frameHandler;
    CursorUpdateCallback cursorHandler;
    std::function<void()> switcherHandler;

    // What was asked ---------------------------------------------------------------------------------

    std::vector<std::string> callLog() const {
        std::lock_guard guard(mutex_);
        return calls_;
    }
    int count(const std::string& call) const {
        const auto log = callLog();
        return static_cast<int>(std::count(log.begin(), log.end(), call));
    }
    void clearCalls() {
        std::lock_guard guard(mutex_);
        calls_.clear();
    }
    /// Waits until `call` has been made, on any thread.
    void waitForCall(const std::string& call) const {
        std::unique_lock lock(mutex_);
        called_.wait(lock, [&] { return std::find(calls_.begin(), calls_.end(), call) != calls_.end(); });
    }

    std::vector<std::string> inhibitorCalls;      ///< "inhibit:<reason>", "uninhibit"
    std::vector<PointerUpdate> pointerUpdates;    ///< main thread
    std::vector<double> finishWaits;              ///< the waits given to finishInputEvents
    std::atomic<int> cameraRequests{0};
    DiagnosticsLogger diagnostics;

    // CameraFrameProvider ------------------------------------------------------------------------------

    bool isRunning() const override { return running.load(); }
    void startCapture() override {
        record("startCapture");
        if (startGate) startGate->wait();
        if (startFails) throw std::runtime_error("No camera found.");
        running = true;
    }
    void stopCapture() override {
        record("stopCapture");
        running = false;
        if (onStopCapture) onStopCapture();
    }
    void setFrameHandler(FrameHandler handler) override { frameHandler = std::move(handler); }
    std::optional<PreviewFrame> latestPreviewFrame() const override { return std::nullopt; }

    // HandPoseProcessor -----------------------------------------------------------------------------------

    std::optional<HandPoseResult> processPixelBuffer(const PixelBuffer&) override {
        std::optional<Hold> hold;
        {
            std::lock_guard guard(mutex_);
            hold = std::exchange(held_, std::nullopt);
        }
        if (hold) {
            hold->entered->set_value();
            hold->gate->wait();
        }
        std::lock_guard guard(mutex_);
        return nextResult_;
    }
    void resetSequence() override { record("resetSequence"); }

    // GestureProcessor ---------------------------------------------------------------------------------------

    void process(const HandPoseResult&, const VantoSettings& settings, const Rect&) override {
        record(settings.isTrackingEnabled && !settings.isPaused ? "recognize" : "halt");
    }
    RecognizedGestureState activeState() const override {
        std::lock_guard guard(mutex_);
        return state_;
    }
    void setOnCursorUpdate(CursorUpdateCallback callback) override { cursorHandler = std::move(callback); }

    // InputControls -----------------------------------------------------------------------------------------

    Rect primaryDisplayFrame() override { return Rect{0, 0, 1920, 1080}; }
    void releaseHeldButtons() override { record("releaseHeldButtons"); }
    void finishInputEvents(double seconds) override {
        record("finishInputEvents");
        finishWaits.push_back(seconds);
    }
    void setAppSwitcherHandler(std::function<void()> handler) override { switcherHandler = std::move(handler); }

    // TrackingPermissions ---------------------------------------------------------------------------------

    bool isCameraAuthorized() override { return cameraAuthorized.load(); }
    bool requestCameraAccess() override {
        ++cameraRequests;
        return cameraAuthorized.load();
    }
    bool isAccessibilityTrusted() override { return accessibilityTrusted.load(); }

    // IdleInhibitor ------------------------------------------------------------------------------------------

    bool inhibit(const std::string& reason) override {
        inhibitorCalls.push_back("inhibit:" + reason);
        return true;
    }
    void release() override { inhibitorCalls.push_back("uninhibit"); }

    // PointerPanel -------------------------------------------------------------------------------------------

    void update(ScreenPoint cursorPoint, const RecognizedGestureState&, const PointerSettings&,
                bool isTrackingActive) override {
        record("updatePointer");
        pointerUpdates.push_back({cursorPoint, isTrackingActive});
    }
    void hide() override { record("hidePointer"); }

private:
    void record(std::string call) {
        {
            std::lock_guard guard(mutex_);
            calls_.push_back(std::move(call));
        }
        called_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable called_;
    std::vector<std::string> calls_;
    std::optional<HandPoseResult> nextResult_;
    RecognizedGestureState state_;
    /// The next detection signals `entered`, then waits for `gate`.
    struct Hold {
        Gate* gate;
        std::promise<void>* entered;
    };
    std::optional<Hold> held_;
};

}  // namespace vanto::testing
