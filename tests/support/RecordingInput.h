#pragma once

#include <memory>

#include "Input/CursorController.h"
#include "Input/MouseEventController.h"
#include "Input/Platform/RecordingEventSink.h"
#include "Input/SystemActionController.h"
#include "Utilities/DiagnosticsLogger.h"

namespace vanto::testing {

/// Routes every input controller into a fresh recording sink for the lifetime of the object,
/// with the event count and the cursor controller's memory cleared. On destruction it waits for
/// the queued click and shortcut sequences and releases any button a test left held.
class RecordingInput {
public:
    RecordingInput() {
        DiagnosticsLogger::shared().resetForTesting();
        CursorController::shared().resetForTesting();
    }
    ~RecordingInput() { settle(); MouseEventController::shared().safetyReleaseHeldButtons(); }
    RecordingInput(const RecordingInput&) = delete;
    RecordingInput& operator=(const RecordingInput&) = delete;

    RecordingEventSink& operator*() const { return *sink_; }
    RecordingEventSink* operator->() const { return sink_.get(); }
    const std::shared_ptr<RecordingEventSink>& sink() const { return sink_; }

    /// Waits until the queued click and shortcut sequences have been posted.
    static void settle() {
        MouseEventController::shared().waitUntilIdle();
        SystemActionController::shared().waitUntilIdle();
    }

private:
    std::shared_ptr<RecordingEventSink> sink_ = std::make_shared<RecordingEventSink>();
    ScopedInputEventSink scope_{sink_};
};

}  // namespace vanto::testing
