/*
 * Posts mouse input through the current sink. Clicks are queued as whole down-pause-up sequences
 * on a serial queue so they never interleave, while drag phases and the safety release post at
 * once on the caller's thread. Drag state lives under one mutex: held flags per button, a count of
 * left presses being posted, a pending-release flag and a generation counter that tells a newer
 * press from an older one. finishAndRelease() drains the queue before releasing.
 */
#include "Input/MouseEventController.h"

#include "Input/CursorController.h"
#include "Input/Platform/InputEventSink.h"
#include "Utilities/DiagnosticsLogger.h"

namespace vanto {

namespace {

// The kind travels to the queue as an int and is switched on inside the queued block.
enum SequenceKind { kLeftClick, kRightClick, kDoubleClick };

// Click state 1: a single click.
void post(InputEventSink& sink, MouseEventType type, ScreenPoint point, MouseButton button) {
    sink.postMouseEvent({type, point, button, 1});
}

// Each engine warp is also noted with the cursor controller, so its fallback position follows
// clicks and drags.
void warp(InputEventSink& sink, ScreenPoint point) {
    sink.warpCursor(point);
    CursorController::shared().noteEnginePosition(point);
}

}  // namespace

MouseEventController& MouseEventController::shared() {
    static MouseEventController instance;
    return instance;
}

MouseEventController::MouseEventController() : queue_("com.vanto.mouse-events", QualityOfService::userInteractive) {}

void MouseEventController::leftClick(std::optional<ScreenPoint> point) {
    // The default point is read at the call, not when the queued sequence later runs.
    queueSequence(point.value_or(CursorController::shared().currentQuartzCursorPosition()), kLeftClick);
}

void MouseEventController::rightClick(std::optional<ScreenPoint> point) {
    queueSequence(point.value_or(CursorController::shared().currentQuartzCursorPosition()), kRightClick);
}

void MouseEventController::doubleClick(std::optional<ScreenPoint> point) {
    queueSequence(point.value_or(CursorController::shared().currentQuartzCursorPosition()), kDoubleClick);
}

void MouseEventController::queueSequence(ScreenPoint point, int kind) {
    // The block captures only the point and the kind and touches no member, so click sequences
    // never read or set the button flags.
    queue_.async([point, kind] {
        auto sink = currentInputEventSink();
        warp(*sink, point);
        switch (kind) {
            case kLeftClick:
                post(*sink, MouseEventType::leftMouseDown, point, MouseButton::left);
                sink->pause(kClickPressSeconds);
                post(*sink, MouseEventType::leftMouseUp, point, MouseButton::left);
                break;
            case kRightClick:
                post(*sink, MouseEventType::rightMouseDown, point, MouseButton::right);
                sink->pause(kClickPressSeconds);
                post(*sink, MouseEventType::rightMouseUp, point, MouseButton::right);
                break;
            case kDoubleClick:
                // The second press carries click state 2, which makes the pair a double click; the
                // 20, 40 and 20 ms pauses make the sequence last about 80 ms.
                sink->postMouseEvent({MouseEventType::leftMouseDown, point, MouseButton::left, 1});
                sink->pause(kDoubleClickFirstPressSeconds);
                sink->postMouseEvent({MouseEventType::leftMouseUp, point, MouseButton::left, 1});
                sink->pause(kDoubleClickGapSeconds);
                sink->postMouseEvent({MouseEventType::leftMouseDown, point, MouseButton::left, 2});
                sink->pause(kDoubleClickSecondPressSeconds);
                sink->postMouseEvent({MouseEventType::leftMouseUp, point, MouseButton::left, 2});
                break;
        }
        // One diagnostic event per sequence, however many events it posted.
        DiagnosticsLogger::shared().recordEvent();
    });
}

void MouseEventController::startDrag(ScreenPoint point) {
    // The flag is set and the press counted before posting, so an endDrag or safety release that
    // runs meanwhile sees a press in flight and leaves the release to this thread.
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(lock_);
        isLeftButtonHeld_ = true;
        ++leftPressesInFlight_;
        generation = ++leftPressGeneration_;
    }
    auto sink = currentInputEventSink();
    warp(*sink, point);
    post(*sink, MouseEventType::leftMouseDown, point, MouseButton::left);
    // A release asked for while the press was on its way found no button to release yet:
    // release it now, so that no button stays down that the flags no longer show.
    bool releaseNow = false;
    {
        std::lock_guard guard(lock_);
        --leftPressesInFlight_;
        // Only the last in-flight press carries out a pending release. The held flag is cleared
        // only if no newer press has taken a generation since; for example, this press took 5 and
        // leftPressGeneration_ is still 5.
        if (leftPressesInFlight_ == 0 && leftReleaseRequested_) {
            leftReleaseRequested_ = false;
            releaseNow = true;
            if (generation == leftPressGeneration_) isLeftButtonHeld_ = false;
        }
    }
    // Posted outside the lock, at the press point.
    if (releaseNow) post(*sink, MouseEventType::leftMouseUp, point, MouseButton::left);
    DiagnosticsLogger::shared().recordEvent();
}

void MouseEventController::updateDrag(ScreenPoint point) {
    auto sink = currentInputEventSink();
    warp(*sink, point);
    post(*sink, MouseEventType::leftMouseDragged, point, MouseButton::left);
    DiagnosticsLogger::shared().recordEvent();
}

void MouseEventController::endDrag(ScreenPoint point) {
    std::uint64_t generation = 0;
    bool leaveToPress = false;
    {
        std::lock_guard guard(lock_);
        // The generation is read now, so the flag clearing below skips any press that began after
        // this release.
        generation = leftPressGeneration_;
        if (leftPressesInFlight_ > 0) {
            // Another thread is pressing right now: it releases once its press is out.
            leftReleaseRequested_ = true;
            leaveToPress = true;
        }
    }
    auto sink = currentInputEventSink();
    warp(*sink, point);
    if (!leaveToPress) {
        post(*sink, MouseEventType::leftMouseUp, point, MouseButton::left);
        std::lock_guard guard(lock_);
        // A press that started after this release keeps its flag.
        if (generation == leftPressGeneration_ && leftPressesInFlight_ == 0) isLeftButtonHeld_ = false;
    }
    DiagnosticsLogger::shared().recordEvent();
}

void MouseEventController::safetyReleaseHeldButtons() {
    bool releaseLeft = false;
    bool releaseRight = false;
    {
        std::lock_guard guard(lock_);
        // Both flags are read and cleared in one locked step, so a second concurrent call finds
        // nothing held and posts no duplicate release.
        releaseLeft = isLeftButtonHeld_;
        releaseRight = isRightButtonHeld_;
        isLeftButtonHeld_ = false;
        isRightButtonHeld_ = false;
        if (leftPressesInFlight_ > 0) {
            // The press may not be out yet: the pressing thread releases right after it.
            leftReleaseRequested_ = true;
            // An in-flight left press is released by its own thread, not here.
            releaseLeft = false;
        }
    }
    // With nothing held, neither the cursor nor the sink is touched.
    if (!releaseLeft && !releaseRight) return;
    auto sink = currentInputEventSink();
    // Releases go at the current cursor position, not at any drag point.
    const ScreenPoint position = CursorController::shared().currentQuartzCursorPosition();
    if (releaseLeft) post(*sink, MouseEventType::leftMouseUp, position, MouseButton::left);
    if (releaseRight) post(*sink, MouseEventType::rightMouseUp, position, MouseButton::right);
}

bool MouseEventController::isLeftButtonHeld() const {
    std::lock_guard guard(lock_);
    return isLeftButtonHeld_;
}

bool MouseEventController::isRightButtonHeld() const {
    std::lock_guard guard(lock_);
    return isRightButtonHeld_;
}

void MouseEventController::waitUntilIdle() { queue_.drain(); }

void MouseEventController::finishAndRelease(double seconds) {
    // The wait is bounded, so sequences still queued after `seconds` do not hold up the release.
    queue_.drainFor(seconds);
    safetyReleaseHeldButtons();
}

}  // namespace vanto
