#pragma once

#include <limits>
#include <optional>

#include "Gestures/GestureDefinitions.h"
#include "Vision/HandLandmark.h"

namespace vanto {

class GestureConflictResolver;
class GestureHistory;
struct VantoSettings;

/// Recognises quick three- and four-finger open-hand swipes. It follows the finger pose of every frame to know
/// when an open hand has been held long enough and how many fingers it showed, and judges the hand's recent
/// motion on request. It has no lock: its owner uses it under its own lock. Rejections past the distance test
/// and acceptances write one line each to the debug log.
class SwipeTracker {
public:
    struct Result {
        SwipeDirection direction = SwipeDirection::up;
        int fingers = 3;
        double distance = 0;  ///< displacement over the window, normalized image units
        double speed = 0;     ///< velocity over the window, normalized units per second
    };

    /// Frames closer than this to the last open-hand frame keep the open phase running.
    static constexpr double kOpenGapSeconds = 0.25;
    /// An open phase must have lasted this long before its motion is judged.
    static constexpr double kMinimumOpenSeconds = 0.1;
    static constexpr double kMotionWindowSeconds = 0.15;
    static constexpr double kMinimumDistance = 0.07;
    static constexpr double kMinimumSpeed = 0.35;
    /// One velocity component must be at least this multiple of the other.
    static constexpr double kAxisDominance = 1.5;
    /// A swipe opposite to the last one within this time is the hand coming back.
    static constexpr double kReturnStrokeSeconds = 0.3;

    /// Follows the open-hand phase; called for every frame with a hand.
    void observe(ExtendedFingerState pose, double timestamp);
    /// True while an open phase of at least 0.1 s has an open frame at most 0.25 s old.
    bool shouldEvaluate(double timestamp) const;
    /// Judges the motion of the middle knuckle (else the wrist) over the last 0.15 s.
    std::optional<Result> evaluate(const HandSkeleton& skeleton, const GestureHistory& history,
                                   const VantoSettings& settings, double timestamp, GestureConflictResolver& resolver);
    /// Starts a new open phase at `timestamp`, so another swipe needs 0.1 s more of open hand.
    void restartOpenPhase(double timestamp);
    void reset();

    /// The joint whose motion makes a swipe: the middle knuckle when present, else the wrist.
    static HandJointName measuredJoint(const HandSkeleton& skeleton);
    /// The speed to beat: the settings' threshold, but never below 0.35.
    static double requiredSpeed(const VantoSettings& settings);

private:
    struct Fired {
        SwipeDirection direction;
        double time;
    };

    std::optional<double> openSince_;
    double lastOpen_ = -std::numeric_limits<double>::infinity();
    int recentFingerPeak_ = 0;
    double peakTimestamp_ = -std::numeric_limits<double>::infinity();
    std::optional<Fired> lastFired_;
};

}  // namespace vanto
