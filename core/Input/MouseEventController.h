#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "Utilities/Geometry.h"
#include "Utilities/SerialQueue.h"

namespace vanto {

/// Posts left, right and double clicks, the three phases of a left-button drag, and an
/// emergency release of any button the engine still holds down. Click sequences run one after
/// another on the serial queue "com.vanto.mouse-events"; drags and the release post at once on
/// the caller's thread.
class MouseEventController {
public:
    static constexpr double kClickPressSeconds = 0.025;
    static constexpr double kDoubleClickFirstPressSeconds = 0.020;
    static constexpr double kDoubleClickGapSeconds = 0.040;
    static constexpr double kDoubleClickSecondPressSeconds = 0.020;

    static MouseEventController& shared();

    /// Queues a single left click at `point` (the cursor position at the call when absent).
    void leftClick(std::optional<ScreenPoint> point = std::nullopt);
    /// Queues a single right click.
    void rightClick(std::optional<ScreenPoint> point = std::nullopt);
    /// Queues a left double click (click states 1, 1, 2, 2).
    void doubleClick(std::optional<ScreenPoint> point = std::nullopt);

    /// Presses the left button at `point` for a drag.
    void startDrag(ScreenPoint point);
    /// Moves the held left button to `point`.
    void updateDrag(ScreenPoint point);
    /// Releases the held left button at `point`.
    void endDrag(ScreenPoint point);

    /// Releases, at the cursor position, every button the engine holds down; posts nothing
    /// when none is held. May be called from any thread at any time.
    void safetyReleaseHeldButtons();

    bool isLeftButtonHeld() const;
    bool isRightButtonHeld() const;

    /// Waits until every click sequence queued before this call has run.
    void waitUntilIdle();
    /// Waits at most `seconds` for the queued click sequences, then releases held buttons.
    void finishAndRelease(double seconds);

private:
    MouseEventController();

    void queueSequence(ScreenPoint point, int kind);

    mutable std::mutex lock_;
    bool isLeftButtonHeld_ = false;
    bool isRightButtonHeld_ = false;
    // A press that is being posted right now, and a release asked for meanwhile.
    int leftPressesInFlight_ = 0;
    bool leftReleaseRequested_ = false;
    std::uint64_t leftPressGeneration_ = 0;
    SerialQueue queue_;
};

}  // namespace vanto
