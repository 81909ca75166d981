/*
 * Recognises open-hand swipes in two stages. observe() runs on each frame with a hand and tracks
 * how long three or more fingers have been out and the highest count seen; shouldEvaluate() says
 * when that open phase is long and fresh enough to judge. evaluate() reads the measured joint's
 * displacement and velocity from the gesture history, rejects short, slow, diagonal, return-stroke
 * and cooldown-blocked motion, and records each accepted swipe so the next can be checked against
 * it.
 */
#include "Gestures/SwipeTracker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Configuration/VantoSettings.h"
#include "Gestures/GestureConflictResolver.h"
#include "Gestures/GestureHistory.h"
#include "Utilities/DebugLog.h"
#include "Utilities/NumberFormat.h"

namespace vanto {
namespace {

// Fewer extended fingers than this count as a closed hand for the open phase.
constexpr int kOpenHandFingers = 3;

// The reverse of a direction, used to spot the hand travelling back after a swipe; a value outside
// the four cases is returned unchanged.
SwipeDirection opposite(SwipeDirection direction) {
    switch (direction) {
    case SwipeDirection::up: return SwipeDirection::down;
    case SwipeDirection::down: return SwipeDirection::up;
    case SwipeDirection::left: return SwipeDirection::right;
    case SwipeDirection::right: return SwipeDirection::left;
    }
    return direction;
}

}  // namespace

void SwipeTracker::observe(ExtendedFingerState pose, double timestamp) {
    const int count = fingerCount(pose);
    if (count >= kOpenHandFingers) {
        // A new phase starts on the first open frame or after a break longer than the gap: open
        // frames at 1.00 s and 1.30 s restart the phase at 1.30, while frames 0.20 s apart keep
        // the old start.
        if (!openSince_ || timestamp - lastOpen_ > kOpenGapSeconds) openSince_ = timestamp;
        lastOpen_ = timestamp;
        // A higher peak holds until a lower count comes more than the gap after it.
        if (count >= recentFingerPeak_ || timestamp - peakTimestamp_ > kOpenGapSeconds) {
            recentFingerPeak_ = count;
            peakTimestamp_ = timestamp;
        }
    } else if (timestamp - lastOpen_ > kOpenGapSeconds) {
        openSince_.reset();
        recentFingerPeak_ = 0;
    }
}

bool SwipeTracker::shouldEvaluate(double timestamp) const {
    // The phase length runs from openSince_ to lastOpen_, not to now, so a phase opened at 2.00 s
    // whose last open frame was 2.08 s is not judged yet.
    return openSince_ && timestamp - lastOpen_ <= kOpenGapSeconds && lastOpen_ - *openSince_ >= kMinimumOpenSeconds;
}

HandJointName SwipeTracker::measuredJoint(const HandSkeleton& skeleton) {
    return skeleton.joints.contains(HandJointName::middleMCP) ? HandJointName::middleMCP : HandJointName::wrist;
}

double SwipeTracker::requiredSpeed(const VantoSettings& settings) {
    return std::max(settings.swipeVelocityThreshold, kMinimumSpeed);
}

std::optional<SwipeTracker::Result> SwipeTracker::evaluate(const HandSkeleton& skeleton, const GestureHistory& history,
                                                           const VantoSettings& settings, double timestamp,
                                                           GestureConflictResolver& resolver) {
    const HandJointName joint = measuredJoint(skeleton);
    const auto d = history.displacement(joint, kMotionWindowSeconds);
    // Without displacement or velocity over the window there is too little history, and nothing is
    // judged or logged.
    if (!d) return std::nullopt;
    const auto v = history.velocity(joint, kMotionWindowSeconds);
    if (!v) return std::nullopt;

    const double distance = std::hypot(d->x, d->y);
    if (distance < kMinimumDistance) return std::nullopt;

    const double need = requiredSpeed(settings);
    const double speed = std::hypot(v->x, v->y);
    if (speed < need) {
        DebugLog::log([&] {
            return "swipe-reject slow dist=" + fixedText(distance, 3) + " speed=" + fixedText(speed, 2) +
                   " need=" + fixedText(need, 2);
        });
        return std::nullopt;
    }

    // Image x grows towards the user's left (the picture is not mirrored); y grows upwards.
    SwipeDirection direction;
    // With dominance 1.5, vx=-0.9 and vy=0.5 give 0.75 <= 0.9, a swipe to the right; vx=0.6 and
    // vy=0.5 pass neither test and are rejected as diagonal.
    if (kAxisDominance * std::abs(v->y) <= std::abs(v->x)) {
        direction = v->x < 0 ? SwipeDirection::right : SwipeDirection::left;
    } else if (kAxisDominance * std::abs(v->x) <= std::abs(v->y)) {
        direction = v->y > 0 ? SwipeDirection::up : SwipeDirection::down;
    } else {
        // The logged vx is negated, so a positive value means motion towards the user's right.
        DebugLog::log([&] { return "swipe-reject diagonal vx=" + fixedText(-v->x, 2) + " vy=" + fixedText(v->y, 2); });
        return std::nullopt;
    }

    // A rejected return stroke leaves lastFired_ as it was, so the window still counts from the
    // swipe that really fired.
    if (lastFired_ && timestamp - lastFired_->time < kReturnStrokeSeconds &&
        direction == opposite(lastFired_->direction)) {
        DebugLog::log([&] { return "swipe-reject return-stroke " + std::string(toString(direction)); });
        return std::nullopt;
    }

    // The resolver is asked last, so only motion that passes every other test is held to the
    // cooldown.
    if (!resolver.canExecuteSwipe(timestamp, settings.swipeCooldownMs)) {
        DebugLog::log([] { return std::string("swipe-reject cooldown"); });
        return std::nullopt;
    }

    lastFired_ = Fired{direction, timestamp};
    // Four or more fingers at the peak report a four-finger swipe, anything else three.
    const int fingers = recentFingerPeak_ >= 4 ? 4 : 3;
    DebugLog::log([&] {
        return "swipe-accept " + std::string(toString(direction)) + " fingers=" + std::to_string(fingers) +
               " dist=" + fixedText(distance, 3) + " speed=" + fixedText(speed, 2);
    });
    return Result{direction, fingers, distance, speed};
}

// Only the start moves and lastOpen_ stays, so shouldEvaluate() turns true again only after 0.1 s
// of open frames following `timestamp`.
void SwipeTracker::restartOpenPhase(double timestamp) { openSince_ = timestamp; }

// Assigning a default-constructed tracker clears every field at once, lastFired_ included.
void SwipeTracker::reset() { *this = SwipeTracker(); }

}  // namespace vanto
