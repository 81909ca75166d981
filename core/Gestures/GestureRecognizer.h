#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Gestures/GestureConflictResolver.h"
#include "Gestures/GestureDefinitions.h"
#include "Gestures/GestureHistory.h"
#include "Gestures/GestureProcessor.h"
#include "Gestures/GestureStateMachine.h"
#include "Utilities/CoordinateMapper.h"
#include "Utilities/Geometry.h"
#include "Utilities/MotionSmoother.h"
#include "Utilities/TrackpadMotionController.h"
#include "Vision/HandPoseResult.h"

namespace vanto {

struct VantoSettings;

/// The engine's per-frame orchestrator: for every processed camera frame it either halts (tracking off, paused
/// or no hand) or classifies the primary hand in its state machine, records the result as its active state,
/// turns it at once into cursor moves, drags, clicks, scroll and zoom events and keyboard shortcuts, and reports
/// a screen point with the state to the cursor-update callback.
///
/// `process` runs on one thread at a time (the camera output queue); `activeState` and the smoother's reset may
/// be called from any thread.
class GestureRecognizer final : public GestureProcessor {
public:
    static constexpr double kHistoryWindowSeconds = 0.5;
    static constexpr double kTrackpadDeadZoneRadius = 0.002;
    static constexpr double kSmootherDCutoff = 1.0;

    static GestureRecognizer& shared();

    /// A recogniser of its own (the process uses `shared()`; tests make their own).
    GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    /// Classifies and dispatches one frame synchronously on the caller's thread.
    void process(const HandPoseResult& pose, const VantoSettings& settings, const Rect& displayFrame) override;

    /// The last classified or halted state.
    RecognizedGestureState activeState() const override;

    /// Installed once before frames arrive; runs synchronously on the frame's thread.
    void setOnCursorUpdate(CursorUpdateCallback callback) override { onCursorUpdate_ = std::move(callback); }

    /// The direct-pointer smoothing; screens reset it from any thread.
    MotionSmoother& smoother() { return smoother_; }
    GestureHistory& history() { return history_; }
    GestureConflictResolver& resolver() { return resolver_; }
    GestureStateMachine& stateMachine() { return stateMachine_; }
    const CoordinateMapper& coordinateMapper() const { return coordinateMapper_; }
    TrackpadMotionController& trackpadMotion() { return trackpadMotion_; }

private:
    void handleHalt();
    void dispatchGesture(const RecognizedGestureState& state, const HandSkeleton& skeleton,
                         const VantoSettings& settings, const Rect& displayFrame, double timestamp);
    ScreenPoint calculateSmoothedPoint(NormalizedPoint normalizedPt, const Rect& displayFrame,
                                       const VantoSettings& settings, double timestamp, const HandSkeleton& skeleton,
                                       bool isDragging);
    void handleSwipeDispatch(SwipeDirection direction, int fingers, const VantoSettings& settings);
    void setActiveState(const RecognizedGestureState& state);
    void endDragAtCursor();

    GestureHistory history_{kHistoryWindowSeconds};
    GestureConflictResolver resolver_;
    GestureStateMachine stateMachine_;
    CoordinateMapper coordinateMapper_;
    MotionSmoother smoother_{1.0, 0.007, kSmootherDCutoff};
    TrackpadMotionController trackpadMotion_{kTrackpadDeadZoneRadius};

    mutable std::mutex lock_;  // guards activeState_ only
    RecognizedGestureState activeState_ = gesture::Idle{};

    // Per-frame state: touched only by `process`, one frame at a time.
    bool isDraggingActive_ = false;
    bool isCurrentlyPointing_ = false;
    bool isHoldingRightClick_ = false;  // the previous dispatched state was rightClicked
    std::optional<ScreenPoint> previousScreenPoint_;
    CursorUpdateCallback onCursorUpdate_;
};

}  // namespace vanto
