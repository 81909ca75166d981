/*
 * Each frame, process either halts (tracking off, paused or no hand) or copies the region,
 * dead-zone and smoothing settings into the mapper and smoother, runs the state machine, stores
 * its result under lock_ and dispatches it to the shared mouse, cursor, scroll, zoom and
 * system-action controllers. The per-frame flags carry edges from one frame to the next, so a drag
 * presses once and ends once, and a right click fires once per hold. Screen points come from
 * calculateSmoothedPoint, which maps and smooths in direct mode or drives the trackpad motion
 * controller otherwise. Each dispatched point is then passed with its state to the cursor-update
 * callback.
 */
#include "Gestures/GestureRecognizer.h"

#include <cstdint>

#include "Configuration/VantoSettings.h"
#include "Input/CursorController.h"
#include "Input/MouseEventController.h"
#include "Input/ScrollController.h"
#include "Input/SystemActionController.h"
#include "Input/ZoomController.h"

namespace vanto {
namespace {

ScreenPoint cursorPosition() { return CursorController::shared().currentQuartzCursorPosition(); }

// The shortcut a swipe sends when no binding gives it an action: Control with an arrow key.
std::uint16_t defaultSwipeKeyCode(SwipeDirection direction) {
    switch (direction) {
    case SwipeDirection::up: return SystemActionController::kVK_UpArrow;
    case SwipeDirection::down: return SystemActionController::kVK_DownArrow;
    case SwipeDirection::left: return SystemActionController::kVK_RightArrow;
    case SwipeDirection::right: return SystemActionController::kVK_LeftArrow;
    }
    // Reached only for a value outside the four enumerators.
    return SystemActionController::kVK_UpArrow;
}

}  // namespace

GestureRecognizer& GestureRecognizer::shared() {
    static GestureRecognizer recognizer;
    return recognizer;
}

GestureRecognizer::GestureRecognizer()
    : stateMachine_(history_, resolver_, [] { return std::optional(cursorPosition()); }) {}

RecognizedGestureState GestureRecognizer::activeState() const {
    std::lock_guard guard(lock_);
    return activeState_;
}

void GestureRecognizer::setActiveState(const RecognizedGestureState& state) {
    std::lock_guard guard(lock_);
    activeState_ = state;
}

void GestureRecognizer::process(const HandPoseResult& pose, const VantoSettings& settings, const Rect& displayFrame) {
    if (!settings.isTrackingEnabled || settings.isPaused) {
        // A pinch held when tracking stopped must not click when it resumes with the fingers apart.
        stateMachine_.reset();
        handleHalt();
        return;
    }
    if (!pose.primaryHand) {
        // A null skeleton makes the machine forget its gesture, sample history and latch as a loss
        // of tracking; its Idle result is discarded because handleHalt sets the state.
        stateMachine_.process(nullptr, settings, pose.timestamp);
        handleHalt();
        return;
    }
    const HandSkeleton& hand = *pose.primaryHand;
    // Settings are copied on every frame, so a change takes effect on the next frame with a hand.
    coordinateMapper_.activeRegion = {settings.activeRegionX, settings.activeRegionY, settings.activeRegionWidth,
                                      settings.activeRegionHeight};
    coordinateMapper_.deadZoneRadius = settings.deadZoneRadius;
    smoother_.setMinCutoff(settings.smoothingMinCutoff);
    smoother_.setBeta(settings.smoothingBeta);

    const RecognizedGestureState state = stateMachine_.process(&hand, settings, pose.timestamp);
    // Stored before dispatch, so other threads reading activeState see this frame's state while
    // events are being posted.
    setActiveState(state);
    dispatchGesture(state, hand, settings, displayFrame, pose.timestamp);
}

// A held drag is released through the safety release, with no end point. Clearing the pointing
// flag makes the next pointing frame re-anchor the trackpad reference, and the smoother and
// previous point are reset so the cursor does not jump from stale values.
void GestureRecognizer::handleHalt() {
    if (isDraggingActive_) {
        isDraggingActive_ = false;
        MouseEventController::shared().safetyReleaseHeldButtons();
    }
    isCurrentlyPointing_ = false;
    isHoldingRightClick_ = false;
    smoother_.reset();
    trackpadMotion_.reset();
    previousScreenPoint_.reset();
    setActiveState(gesture::Idle{});
}

void GestureRecognizer::endDragAtCursor() {
    if (!isDraggingActive_) return;
    MouseEventController::shared().endDrag(cursorPosition());
    isDraggingActive_ = false;
}

void GestureRecognizer::dispatchGesture(const RecognizedGestureState& state, const HandSkeleton& skeleton,
                                        const VantoSettings& settings, const Rect& displayFrame, double timestamp) {
    // The flags are cleared here and each branch sets back only the one its state holds, so any
    // other state ends pointing and the right-click hold.
    const bool wasPointing = isCurrentlyPointing_;
    const bool wasRightClicking = isHoldingRightClick_;
    isCurrentlyPointing_ = false;
    isHoldingRightClick_ = false;
    auto& mouse = MouseEventController::shared();
    auto reanchor = [this](NormalizedPoint p) { trackpadMotion_.resetReference(p); };
    // Clicks land at the mapped pinch point in direct mode, at the cursor in trackpad mode.
    auto clickPoint = [&](NormalizedPoint p) {
        return settings.trackingMode == TrackingMode::directPointer
                   ? calculateSmoothedPoint(p, displayFrame, settings, timestamp, skeleton, false)
                   : cursorPosition();
    };

    std::optional<ScreenPoint> reported;
    if (const auto* pointing = std::get_if<gesture::Pointing>(&state)) {
        const NormalizedPoint p = pointing->normalizedPoint;
        // On entering pointing, trackpad mode measures motion from the current fingertip, not from
        // where the finger was before the gesture that came between.
        if (!wasPointing) reanchor(p);
        isCurrentlyPointing_ = true;
        const ScreenPoint q = calculateSmoothedPoint(p, displayFrame, settings, timestamp, skeleton, false);
        // Moving back to pointing ends a held drag at the new point, then re-anchors so trackpad
        // motion starts fresh.
        if (isDraggingActive_) {
            mouse.endDrag(q);
            isDraggingActive_ = false;
            reanchor(p);
        }
        CursorController::shared().moveCursor(q);
        reported = q;
    } else if (is<gesture::PinchPending>(state)) {
        // A pending pinch moves nothing; it reports where the cursor already is.
        reported = cursorPosition();
    } else if (const auto* click = std::get_if<gesture::LeftClicked>(&state)) {
        const ScreenPoint q = clickPoint(click->screenPoint);
        mouse.leftClick(q);
        reanchor(click->screenPoint);
        reported = q;
    } else if (const auto* click = std::get_if<gesture::DoubleClicked>(&state)) {
        const ScreenPoint q = clickPoint(click->screenPoint);
        mouse.doubleClick(q);
        reanchor(click->screenPoint);
        reported = q;
    } else if (const auto* click = std::get_if<gesture::RightClicked>(&state)) {
        const ScreenPoint q = clickPoint(click->screenPoint);
        // A held thumb–middle pinch reports on every frame; it clicks once per hold.
        if (!wasRightClicking) mouse.rightClick(q);
        isHoldingRightClick_ = true;
        reanchor(click->screenPoint);
        reported = q;
    } else if (const auto* drag = std::get_if<gesture::Dragging>(&state)) {
        const ScreenPoint q =
            calculateSmoothedPoint(drag->screenPoint, displayFrame, settings, timestamp, skeleton, true);
        // The first Dragging frame presses the button at q; later frames only move it.
        if (isDraggingActive_) {
            mouse.updateDrag(q);
        } else {
            isDraggingActive_ = true;
            mouse.startDrag(q);
        }
        reported = q;
    } else if (const auto* scroll = std::get_if<gesture::Scrolling>(&state)) {
        // Scroll and zoom first release any drag at the current cursor position.
        endDragAtCursor();
        ScrollController::shared().scroll(scroll->deltaY, scroll->deltaX, settings.isNaturalScroll,
                                          settings.scrollSpeed);
        reported = cursorPosition();
    } else if (const auto* swipe = std::get_if<gesture::Swiping>(&state)) {
        // Swipes report no point, so the callback is not called for them.
        handleSwipeDispatch(swipe->direction, swipe->fingers, settings);
    } else if (const auto* zoom = std::get_if<gesture::Zooming>(&state)) {
        endDragAtCursor();
        ZoomController::shared().zoom(zoom->scaleDelta, zoom->anchorPoint, 1.0);
        // Re-anchoring to the index tip keeps trackpad motion after the zoom from counting the
        // hand's movement during it.
        if (const HandJoint* tip = skeleton.joints.find(HandJointName::indexTip)) reanchor({tip->x, tip->y});
        reported = zoom->anchorPoint;
    }
    // twoHandZooming, idle and paused: nothing.

    if (reported && onCursorUpdate_) onCursorUpdate_(*reported, state);
}

ScreenPoint GestureRecognizer::calculateSmoothedPoint(NormalizedPoint normalizedPt, const Rect& displayFrame,
                                                      const VantoSettings& settings, double timestamp,
                                                      const HandSkeleton& skeleton, bool isDragging) {
    ScreenPoint result;
    // In direct mode the mapper also receives the previous result before the smoother filters the
    // mapped point by time stamp.
    if (settings.trackingMode == TrackingMode::directPointer) {
        const ScreenPoint mapped = coordinateMapper_.mapToScreen(normalizedPt, previousScreenPoint_, displayFrame,
                                                           settings.cursorSensitivity);
        result = smoother_.filter(mapped, timestamp);
    } else {
        result = trackpadMotion_.update(normalizedPt, settings.cursorSensitivity, displayFrame,
                                        settings.isAdaptiveAcceleration, skeleton.pinchRatio(),
                                        skeleton.isThumbIndexPinching(), isDragging);
    }
    // Kept in both modes; handleHalt clears it so the next mapping starts without one.
    previousScreenPoint_ = result;
    return result;
}

void GestureRecognizer::handleSwipeDispatch(SwipeDirection direction, int fingers, const VantoSettings& settings) {
    auto& actions = SystemActionController::shared();
    // A binding for this direction and finger count takes precedence over the default
    // Control-arrow shortcut.
    if (const auto action = SystemActionController::swipeAction(direction, fingers, settings.bindings)) {
        actions.perform(*action);
    } else {
        actions.postControlShortcut(defaultSwipeKeyCode(direction), actions.shortcutVariant());
    }
}

}  // namespace vanto
