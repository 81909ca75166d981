#include "Pipeline/FramePipeline.h"

#include <chrono>

#include "Utilities/DiagnosticsLogger.h"

namespace vanto {

FramePipeline::FramePipeline(FrameStages stages, const VantoSettings& initialSettings)
    : FramePipeline(std::move(stages), initialSettings, DiagnosticsLogger::shared()) {}

FramePipeline::FramePipeline(FrameStages stages, const VantoSettings& initialSettings,
                             DiagnosticsLogger& diagnostics)
    : stages_(std::move(stages)), diagnostics_(diagnostics), settingsHolder_(initialSettings) {}

std::optional<FrameOutcome> FramePipeline::processFrame(const PixelBuffer& frame) {
    if (!open_.load()) return std::nullopt;
    std::lock_guard gate(gate_);
    // Checked again under the gate: a halt that ran while this frame waited has the last word.
    if (!open_.load()) return std::nullopt;
    const std::uint64_t generation = generation_.load();

    std::optional<HandPoseResult> result = stages_.detect(frame);
    if (!result) {
        diagnostics_.recordDroppedFrame();
        return std::nullopt;
    }
    diagnostics_.recordInference(result->inferenceDurationMs, result->timestamp);
    const Rect displayFrame = stages_.displayFrame();
    const auto settings = settingsHolder_.current();
    stages_.recognize(*result, *settings, displayFrame);
    return FrameOutcome{std::move(*result), stages_.activeState(), generation};
}

void FramePipeline::open(std::uint64_t generation) {
    generation_.store(generation);
    open_.store(true);
}

void FramePipeline::close() { open_.store(false); }

void FramePipeline::waitForFrameInFlight() { std::lock_guard gate(gate_); }

bool FramePipeline::halt(double timeoutSeconds) {
    std::unique_lock gate(gate_, std::defer_lock);
    bool acquired = true;
    if (timeoutSeconds < 0) gate.lock();
    else acquired = gate.try_lock_for(std::chrono::duration<double>(timeoutSeconds));
    if (acquired) {
        // The recogniser halts on a frame whose settings switch tracking off.
        VantoSettings halted = settingsHolder_.snapshot();
        halted.isTrackingEnabled = false;
        stages_.recognize(HandPoseResult::empty(TrackingState::ready), halted, stages_.displayFrame());
    }
    stages_.releaseHeldButtons();
    return acquired;
}

}  // namespace vanto
