/*
 * Runs each camera frame through detection, diagnostics, a settings snapshot and recognition while
 * the pipeline is open, one at a time against halts. The gate is a taken flag guarded by a mutex
 * and a condition variable, and GatePass holds it for one scope. halt enters the gate with an
 * optional timeout, then adopts it so the gate is left on every path. The generation tag lets
 * callers drop outcomes of a stopped session.
 */
#include "Pipeline/FramePipeline.h"

#include <chrono>

#include "Gestures/GestureProcessor.h"
#include "Input/InputControls.h"
#include "Utilities/DiagnosticsLogger.h"
#include "Vision/HandPoseProcessor.h"

namespace vanto {

void FramePipeline::Gate::enter() { enterWithin(-1); }

// A negative timeout waits without limit. The predicate absorbs spurious wakeups, and wait_until
// returns false only when the deadline passed with the gate still taken.
bool FramePipeline::Gate::enterWithin(double timeoutSeconds) {
    std::unique_lock guard(mutex_);
    const auto isFree = [this] { return !taken_; };
    if (timeoutSeconds < 0) {
        free_.wait(guard, isFree);
    } else {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(timeoutSeconds));
        if (!free_.wait_until(guard, deadline, isFree)) return false;
    }
    taken_ = true;
    return true;
}

// Waiters are notified after the lock is dropped. Each waiter rechecks the flag under the lock, so
// only one of them takes the gate.
void FramePipeline::Gate::leave() {
    {
        std::lock_guard guard(mutex_);
        taken_ = false;
    }
    free_.notify_all();
}

class FramePipeline::GatePass {
public:
    explicit GatePass(Gate& gate) : gate_(gate) { gate_.enter(); }
    /// Takes over a gate already entered.
    GatePass(Gate& gate, std::adopt_lock_t) : gate_(gate) {}
    ~GatePass() { gate_.leave(); }
    GatePass(const GatePass&) = delete;
    GatePass& operator=(const GatePass&) = delete;

private:
    Gate& gate_;
};

FramePipeline::FramePipeline(FrameStages stages, const VantoSettings& initialSettings)
    : stages_(stages), settingsHolder_(initialSettings) {}

std::optional<FrameOutcome> FramePipeline::processFrame(const PixelBuffer& frame) {
    if (!open_.load()) return std::nullopt;
    GatePass pass(gate_);
    // Checked again under the gate: a halt that ran while this frame waited has the last word.
    if (!open_.load()) return std::nullopt;
    // Read while the gate is held, so the outcome carries the generation that was open when
    // processing began.
    const std::uint64_t generation = generation_.load();

    std::optional<HandPoseResult> result = stages_.handPose.processPixelBuffer(frame);
    if (!result) {
        stages_.diagnostics.recordDroppedFrame();
        return std::nullopt;
    }
    stages_.diagnostics.recordInference(result->inferenceDurationMs, result->timestamp);
    const Rect displayFrame = stages_.input.primaryDisplayFrame();
    // The shared settings stay fixed for the whole frame, even if a store lands during
    // recognition.
    const auto settings = settingsHolder_.current();
    stages_.recognizer.process(*result, *settings, displayFrame);
    return FrameOutcome{std::move(*result), stages_.recognizer.activeState(), generation};
}

void FramePipeline::open(std::uint64_t generation) {
    generation_.store(generation);
    open_.store(true);
}

void FramePipeline::close() { open_.store(false); }

void FramePipeline::waitForFrameInFlight() { GatePass pass(gate_); }

bool FramePipeline::halt(double timeoutSeconds) {
    const bool acquired = gate_.enterWithin(timeoutSeconds);
    if (acquired) {
        GatePass pass(gate_, std::adopt_lock);
        // The recogniser halts on a frame whose settings switch tracking off.
        VantoSettings halted = settingsHolder_.snapshot();
        halted.isTrackingEnabled = false;
        stages_.recognizer.process(HandPoseResult::empty(TrackingState::ready), halted,
                                   stages_.input.primaryDisplayFrame());
    }
    // Runs even when the gate could not be entered in time, so a timed-out halt still leaves no
    // button held.
    stages_.input.releaseHeldButtons();
    return acquired;
}

}  // namespace vanto
