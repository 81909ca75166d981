/*
 * process holds lock_ for the whole frame, checks for an index tip and wrist, records the sample
 * in the history and the finger pose in the swipe tracker, then tries in order: swipe, the
 * moving-hand guard, pinch, thumb–middle zoom and the finger-pose branch. currentState_ carries
 * the gesture in progress, so a pinch or zoom keeps being handled after its entry test fails,
 * until its own exit rule ends it. lastClickTimestamp_ pairs single clicks into double clicks.
 * reset and the path without a hand share handleTrackingLost.
 */
#include "Gestures/GestureStateMachine.h"

#include <cmath>

#include "Configuration/VantoSettings.h"
#include "Gestures/GestureConflictResolver.h"
#include "Gestures/GestureHistory.h"

namespace vanto {
namespace {

NormalizedPoint jointPoint(const HandJoint& joint) { return {joint.x, joint.y}; }

// Straight-line distance in normalized image units.
double distance(NormalizedPoint a, NormalizedPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

GestureStateMachine::GestureStateMachine(GestureHistory& history, GestureConflictResolver& resolver,
                                         CursorPositionProvider cursorPosition)
    : history_(history), resolver_(resolver), cursorPosition_(std::move(cursorPosition)) {}

GestureStateMachine::InternalState GestureStateMachine::currentState() const {
    std::lock_guard guard(lock_);
    return currentState_;
}

void GestureStateMachine::reset() {
    std::lock_guard guard(lock_);
    handleTrackingLost();
}

double GestureStateMachine::lastClickTimestamp() const {
    std::lock_guard guard(lock_);
    return lastClickTimestamp_;
}

RecognizedGestureState GestureStateMachine::process(const HandSkeleton* skeleton, const VantoSettings& settings,
                                                    double timestamp) {
    std::lock_guard guard(lock_);
    const HandJoint* indexTip = skeleton ? skeleton->joints.find(HandJointName::indexTip) : nullptr;
    // Short-circuit: the wrist test runs only when indexTip is non-null, which means skeleton is
    // non-null.
    if (indexTip == nullptr || !skeleton->joints.contains(HandJointName::wrist)) {
        handleTrackingLost();
        return gesture::Idle{};
    }
    const HandSkeleton& s = *skeleton;
    const NormalizedPoint pt = jointPoint(*indexTip);
    // The sample is added before any swipe or velocity test, so those measurements include this
    // frame.
    history_.add(s, timestamp);
    const ExtendedFingerState pose = s.fingerPoseState();
    swipeTracker_.observe(pose, timestamp);

    if (swipeTracker_.shouldEvaluate(timestamp)) {
        if (const auto swipe = swipeTracker_.evaluate(s, history_, settings, timestamp, resolver_)) {
            // After a swipe the machine returns to Idle and the history keeps only this frame, so
            // with a single sample no span exists until the next frame.
            currentState_ = Idle{};
            swipeTracker_.restartOpenPhase(timestamp);
            history_.resetBaseline(timestamp);
            return gesture::Swiping{swipe->direction, swipe->fingers};
        }
        // An open hand on its way somewhere must not turn into a pinch or a scroll when it closes.
        if (fingerCount(pose) <= 2) {
            // Example: if the required swipe speed is 1.0 per second, a hand showing two or fewer
            // fingers and moving at 0.5 per second or faster yields Idle.
            const auto velocity = history_.velocity(SwipeTracker::measuredJoint(s), SwipeTracker::kMotionWindowSeconds);
            if (velocity && std::hypot(velocity->x, velocity->y) >=
                                kMovingHandGuardFactor * SwipeTracker::requiredSpeed(settings)) {
                return gesture::Idle{};
            }
        }
    }

    // An existing Pinching state enters here even when the pinch test fails, so the release frame
    // reaches pinchDecision and produces the click.
    if (s.isThumbIndexPinching() || std::holds_alternative<Pinching>(currentState_)) {
        return pinchDecision(s, pt, settings, timestamp);
    }
    if (s.isThumbMiddleZooming() || std::holds_alternative<Zooming>(currentState_)) {
        return evaluateThumbMiddleZoom(s);
    }
    switch (pose) {
    case ExtendedFingerState::zeroFingers:
    case ExtendedFingerState::threeFingers:
    case ExtendedFingerState::fourFingers: return gesture::Idle{};
    // One finger without a pinch still goes through pinchDecision, where the resolver's latch can
    // keep a pinch active; otherwise it becomes pointing.
    case ExtendedFingerState::oneFinger: return pinchDecision(s, pt, settings, timestamp);
    case ExtendedFingerState::twoFingers:
        // Two fingers: a right click when the thumb–middle ratio is within the pinch threshold,
        // otherwise a scroll.
        if (auto rightClick = evaluateRightClick(s, settings)) return *rightClick;
        return scroll(s, pt);
    }
    return gesture::Idle{};
}

RecognizedGestureState GestureStateMachine::pinchDecision(const HandSkeleton& skeleton, NormalizedPoint indexPt,
                                                          const VantoSettings& settings, double timestamp) {
    // The resolver's latch is consulted only when the pinch test itself fails.
    const bool active = skeleton.isThumbIndexPinching() ||
                        resolver_.resolvePinch(skeleton.pinchRatio(), settings.pinchThreshold);
    return active ? handlePinchActive(indexPt, timestamp) : handlePinchInactive(indexPt, settings, timestamp);
}

void GestureStateMachine::handleTrackingLost() {
    swipeTracker_.reset();
    currentState_ = Idle{};
    history_.clear();
    resolver_.reset();
}

RecognizedGestureState GestureStateMachine::handlePinchActive(NormalizedPoint indexPt, double timestamp) {
    auto* pinch = std::get_if<Pinching>(&currentState_);
    if (pinch == nullptr) {
        // The first active frame records start time and point and reports a pending pinch with
        // zero held time.
        currentState_ = Pinching{timestamp, indexPt, false};
        return gesture::PinchPending{indexPt, 0};
    }
    // Example: a pinch started at 2.000 s; at 2.150 s (150 ms) the threshold is 0.012, at 2.200 s
    // (200 ms) it is 0.008, so a 0.010 move stays pending at 150 ms and drags at 200 ms.
    const auto elapsedMs = static_cast<long long>((timestamp - pinch->startTime) * 1000);
    const double moved = distance(indexPt, pinch->startPoint);
    const double threshold = elapsedMs <= kDragThresholdSwitchMs ? kDragThresholdEarly : kDragThresholdLate;
    // Once dragging, the pinch stays a drag until release, whatever the movement.
    if (pinch->isDragging || moved > threshold) {
        pinch->isDragging = true;
        return gesture::Dragging{indexPt};
    }
    // Reports the start point and seconds held, not the current fingertip.
    return gesture::PinchPending{pinch->startPoint, timestamp - pinch->startTime};
}

RecognizedGestureState GestureStateMachine::handlePinchInactive(NormalizedPoint indexPt, const VantoSettings& settings,
                                                                double timestamp) {
    const auto* pinch = std::get_if<Pinching>(&currentState_);
    // Releasing a pinch that never dragged clicks at its start point; releasing a drag only
    // returns to pointing.
    if (pinch != nullptr && !pinch->isDragging) {
        const NormalizedPoint start = pinch->startPoint;
        currentState_ = Pointing{};
        // Example: a 300 ms window, last click at 5.00 s, release at 5.25 s: 0.25 ≤ 0.3 gives a
        // double click, and zeroing the stamp makes a third quick release a single click.
        if (timestamp - lastClickTimestamp_ <= static_cast<double>(settings.doubleClickWindowMs) / 1000.0) {
            lastClickTimestamp_ = 0;
            return gesture::DoubleClicked{start};
        }
        lastClickTimestamp_ = timestamp;
        return gesture::LeftClicked{start};
    }
    currentState_ = Pointing{};
    return gesture::Pointing{indexPt};
}

RecognizedGestureState GestureStateMachine::evaluateThumbMiddleZoom(const HandSkeleton& skeleton) {
    // An extended index finger ends or prevents the zoom and returns pointing.
    if (skeleton.isFingerExtended(Finger::index)) {
        currentState_ = Pointing{};
        return gesture::Pointing{jointPoint(*skeleton.joints.find(HandJointName::indexTip))};
    }
    const double ratio = skeleton.middlePinchRatio();
    if (auto* zoom = std::get_if<Zooming>(&currentState_)) {
        // Leaving needs both: the zoom test failing and the ratio above 0.45.
        if (!skeleton.isThumbMiddleZooming() && ratio > kZoomExitRatio) {
            currentState_ = Idle{};
            return gesture::Idle{};
        }
        // Below the band the last reported ratio stays, so slow changes add up.
        if (std::abs(ratio - zoom->lastRatio) < kZoomDeadBand) return gesture::Zooming{0, zoom->anchorPoint};
        // Example: lastRatio 0.300; a ratio of 0.302 is inside the 0.003 band and reports 0 with
        // lastRatio unchanged; 0.304 then reports 0.004 and becomes lastRatio.
        const double delta = ratio - zoom->lastRatio;
        zoom->lastRatio = ratio;
        return gesture::Zooming{delta, zoom->anchorPoint};
    }
    // The anchor is fixed at entry; it is (0, 0) when there is no provider or it returns none.
    const ScreenPoint anchor = (cursorPosition_ ? cursorPosition_() : std::nullopt).value_or(ScreenPoint{0, 0});
    currentState_ = Zooming{ratio, anchor};
    return gesture::Zooming{0, anchor};
}

std::optional<RecognizedGestureState> GestureStateMachine::evaluateRightClick(const HandSkeleton& skeleton,
                                                                               const VantoSettings& settings) const {
    if (skeleton.middlePinchRatio() <= settings.pinchThreshold) {
        // process has already confirmed the index tip exists, so this lookup is not null.
        return gesture::RightClicked{jointPoint(*skeleton.joints.find(HandJointName::indexTip))};
    }
    return std::nullopt;
}

RecognizedGestureState GestureStateMachine::scroll(const HandSkeleton& skeleton, NormalizedPoint indexPt) {
    NormalizedPoint point = indexPt;
    if (const HandJoint* middleTip = skeleton.joints.find(HandJointName::middleTip)) {
        // The scroll point is the midpoint of index and middle tips, or the index tip alone
        // without a middle tip.
        point = {(indexPt.x + middleTip->x) / 2, (indexPt.y + middleTip->y) / 2};
    }
    if (auto* scrolling = std::get_if<Scrolling>(&currentState_)) {
        const Point delta{point.x - scrolling->lastPoint.x, point.y - scrolling->lastPoint.y};
        // Small motions add up against the last point until they pass the band.
        if (std::hypot(delta.x, delta.y) < kScrollDeadBand) return gesture::Scrolling{0, 0};
        scrolling->lastPoint = point;
        return gesture::Scrolling{delta.y, delta.x};
    }
    // The entry frame only records the point; motion counts from the next frame.
    currentState_ = Scrolling{point};
    return gesture::Scrolling{0, 0};
}

}  // namespace vanto
