#pragma once

#include <functional>

#include "Gestures/GestureDefinitions.h"
#include "Utilities/Geometry.h"
#include "Vision/HandPoseResult.h"

namespace vanto {

struct VantoSettings;

/// The recognition stage of the frame path: classifies a frame's hand and posts its input
/// events, or halts. Implemented by `GestureRecognizer`.
class GestureProcessor {
public:
    /// Receives the screen point (global, top-left origin) and the dispatched state, on the frame's thread.
    using CursorUpdateCallback = std::function<void(ScreenPoint, const RecognizedGestureState&)>;

    virtual ~GestureProcessor() = default;

    /// Classifies and dispatches one frame synchronously on the caller's thread; halts (releases
    /// a held drag, resets the smoothing, becomes idle) when tracking is off or paused in
    /// `settings` or the frame has no hand.
    virtual void process(const HandPoseResult& pose, const VantoSettings& settings, const Rect& displayFrame) = 0;

    /// The last classified or halted state; any thread.
    virtual RecognizedGestureState activeState() const = 0;

    /// Installed before frames arrive (none: no callback); runs synchronously on the frame's thread.
    virtual void setOnCursorUpdate(CursorUpdateCallback callback) = 0;
};

}  // namespace vanto
