#pragma once

#include <functional>
#include <mutex>
#include <variant>

#include "Gestures/GestureDefinitions.h"
#include "Gestures/SwipeTracker.h"
#include "Utilities/Geometry.h"
#include "Vision/HandLandmark.h"

namespace vanto {

class GestureConflictResolver;
class GestureHistory;
struct VantoSettings;

/// Turns one hand skeleton per frame into one `RecognizedGestureState`. It keeps the gesture in progress across
/// frames, feeds the sample history and the swipe tracker, and asks the conflict resolver for pinch hysteresis
/// and the swipe cooldown. The tests of a frame run in a fixed order: a swipe beats a pinch, a pinch beats a
/// zoom, a zoom beats the finger-pose branch.
///
/// Locking: `process` holds the machine's lock for the whole frame; the history's and the resolver's locks are
/// only ever taken inside it.
class GestureStateMachine {
public:
    /// The gesture in progress.
    struct Pinching {
        double startTime = 0;
        NormalizedPoint startPoint;  ///< normalized index fingertip when the pinch began
        bool isDragging = false;
        friend bool operator==(const Pinching&, const Pinching&) = default;
    };
    struct Scrolling {
        NormalizedPoint lastPoint;  ///< scroll point of the entry frame or of the last frame that reported a scroll
        friend bool operator==(const Scrolling&, const Scrolling&) = default;
    };
    struct Zooming {
        double lastRatio = 0;  ///< last reported thumb–middle pinch ratio
        ScreenPoint anchorPoint;  ///< screen point the zoom is anchored at
        friend bool operator==(const Zooming&, const Zooming&) = default;
    };
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Pointing {
        friend bool operator==(const Pointing&, const Pointing&) = default;
    };
    using InternalState = std::variant<Pinching, Scrolling, Zooming, Idle, Pointing>;

    /// Where the cursor is, in global screen coordinates (top-left origin); none when it cannot be read.
    using CursorPositionProvider = std::function<std::optional<ScreenPoint>()>;

    static constexpr double kDragThresholdEarly = 0.012;
    static constexpr double kDragThresholdLate = 0.008;
    static constexpr int kDragThresholdSwitchMs = 180;
    static constexpr double kZoomDeadBand = 0.003;
    static constexpr double kZoomExitRatio = 0.45;
    static constexpr double kScrollDeadBand = 0.002;
    /// The moving-hand guard trips at this fraction of the required swipe speed.
    static constexpr double kMovingHandGuardFactor = 0.5;

    /// `cursorPosition` anchors zooms; without one, zooms anchor at (0, 0).
    GestureStateMachine(GestureHistory& history, GestureConflictResolver& resolver,
                        CursorPositionProvider cursorPosition = {});

    /// Classifies one frame; no skeleton (or one without index fingertip or wrist) means tracking was lost.
    RecognizedGestureState process(const HandSkeleton* skeleton, const VantoSettings& settings, double timestamp);

    /// Forgets the gesture in progress as a loss of tracking does (sample history, pinch latch, swipe state).
    void reset();

    InternalState currentState() const;
    double lastClickTimestamp() const;

private:
    void handleTrackingLost();
    RecognizedGestureState handlePinchActive(NormalizedPoint indexPt, double timestamp);
    RecognizedGestureState handlePinchInactive(NormalizedPoint indexPt, const VantoSettings& settings,
                                               double timestamp);
    RecognizedGestureState evaluateThumbMiddleZoom(const HandSkeleton& skeleton);
    std::optional<RecognizedGestureState> evaluateRightClick(const HandSkeleton& skeleton,
                                                             const VantoSettings& settings) const;
    RecognizedGestureState pinchDecision(const HandSkeleton& skeleton, NormalizedPoint indexPt,
                                         const VantoSettings& settings, double timestamp);
    RecognizedGestureState scroll(const HandSkeleton& skeleton, NormalizedPoint indexPt);

    InternalState currentState_ = Idle{};
    double lastClickTimestamp_ = 0;
    GestureHistory& history_;
    GestureConflictResolver& resolver_;
    CursorPositionProvider cursorPosition_;
    mutable std::mutex lock_;
    SwipeTracker swipeTracker_;
};

}  // namespace vanto
