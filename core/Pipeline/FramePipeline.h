#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "Camera/PixelBuffer.h"
#include "Configuration/VantoSettings.h"
#include "Gestures/GestureDefinitions.h"
#include "Pipeline/SettingsHolder.h"
#include "Vision/HandPoseResult.h"

namespace vanto {

class DiagnosticsLogger;
class GestureProcessor;
class HandPoseProcessor;
class InputControls;

/// The engine stages that one camera frame passes through; each must outlive the pipeline.
struct FrameStages {
    /// Detection; gives nothing while it is still busy with an earlier frame.
    HandPoseProcessor& handPose;
    /// The frame rate, inference time and dropped frames.
    DiagnosticsLogger& diagnostics;
    /// The display the hand steers, and the release of held buttons at a halt.
    InputControls& input;
    /// Classifies the frame and posts its input events, or halts.
    GestureProcessor& recognizer;
};

/// What a processed frame leaves to publish: the detector's result and the recogniser's state.
struct FrameOutcome {
    HandPoseResult result;
    RecognizedGestureState state;
    std::uint64_t generation = 0;  ///< the session the frame belongs to
};

/// The per-frame work on the camera output queue: detection, diagnostics, a snapshot of the
/// engine's settings, recognition and dispatch.
///
/// Frames are processed only while the pipeline is open (between the start of a tracking
/// session and its stop). A gate serialises each frame with `halt`: a halt waits for the frame
/// in flight, so a button that frame pressed is released behind it. The gate is never taken
/// by a frame-driven callback, so it cannot deadlock with them.
class FramePipeline {
public:
    FramePipeline(FrameStages stages, const VantoSettings& initialSettings);

    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    SettingsHolder& settingsHolder() { return settingsHolder_; }
    const SettingsHolder& settingsHolder() const { return settingsHolder_; }

    /// Processes one frame, synchronously on the caller's thread. None when the pipeline is
    /// closed or the detector was busy (then the frame counts as dropped).
    std::optional<FrameOutcome> processFrame(const PixelBuffer& frame);

    /// Lets frames through from now on, tagged with `generation`.
    void open(std::uint64_t generation);
    /// Turns away every frame from now on (a frame already in flight finishes).
    void close();
    bool isOpen() const { return open_.load(); }
    /// The generation of the frames let through now.
    std::uint64_t generation() const { return generation_.load(); }

    /// Waits until no frame is being processed.
    void waitForFrameInFlight();

    /// Waits for the frame in flight (at most `timeoutSeconds`; no limit when negative), then
    /// halts the recogniser and releases held buttons. Returns false when the wait timed out;
    /// the buttons are released all the same.
    bool halt(double timeoutSeconds = -1);

private:
    FrameStages stages_;
    SettingsHolder settingsHolder_;

    /// One frame or one halt at a time. Taken by waiting on a condition variable rather than a
    /// timed mutex, so the bounded wait of a halt is made of what thread checkers can follow.
    class Gate {
    public:
        void enter();
        /// Waits at most `timeoutSeconds` (no limit when negative); false when the time ran out.
        bool enterWithin(double timeoutSeconds);
        void leave();

    private:
        std::mutex mutex_;
        std::condition_variable free_;
        bool taken_ = false;
    };
    /// Holds the gate for the lifetime of the object.
    class GatePass;
    Gate gate_;
    std::atomic<bool> open_{false};
    std::atomic<std::uint64_t> generation_{0};
};

}  // namespace vanto
