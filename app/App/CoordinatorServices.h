#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Camera/PixelBuffer.h"
#include "Configuration/VantoSettings.h"
#include "Gestures/GestureDefinitions.h"
#include "Utilities/Geometry.h"
#include "Vision/HandPoseResult.h"

namespace vanto {

class CameraFrameProvider;
class GestureRecognizer;
class HandPoseService;
class IdleInhibitor;

/// Everything the coordinator drives, as plain calls. `live()` wires the process's engine
/// services (camera, permissions, hand-pose service, recogniser, input controllers, pointer
/// panel, updater, desktop idle inhibition); tests replace any of them.
struct CoordinatorServices {
    using FrameHandler = std::function<void(const PixelBuffer&)>;
    using CursorUpdateHandler = std::function<void(ScreenPoint, const RecognizedGestureState&)>;

    CoordinatorServices();
    ~CoordinatorServices();
    CoordinatorServices(CoordinatorServices&&) noexcept;
    CoordinatorServices& operator=(CoordinatorServices&&) noexcept;

    /// The engine services of the process.
    static CoordinatorServices live();

    static constexpr double kTerminationWaitSeconds = 1.0;

    /// The hand-pose service of the process: one hand, joints under 0.4 confidence dropped.
    static const VisionConfiguration kVisionConfiguration;

    /// Capture through `camera`, which must outlive the coordinator.
    void useCamera(CameraFrameProvider& camera);
    /// Detection through `service` (kept alive by these calls).
    void useHandPoseService(std::shared_ptr<HandPoseService> service);
    /// Recognition through `recognizer`, which must outlive the coordinator.
    void useRecognizer(GestureRecognizer& recognizer);
    /// Display frame and button release through the shared input controllers, and the
    /// application-switcher action's callback.
    void useInputControllers();
    /// The floating pointer panel of the application.
    void usePointerPanel();

    /// The settings at start-up (the stored ones).
    std::function<VantoSettings()> loadSettings;

    // Capture.
    std::function<void(FrameHandler)> setFrameHandler;
    /// Blocks until capture runs; throws std::exception when it cannot start. Never called on the main thread.
    std::function<void()> startCapture;
    /// Returns at once.
    std::function<void()> stopCapture;
    std::function<bool()> isCaptureRunning;

    // Permissions.
    std::function<bool()> isCameraAuthorized;
    /// May block; never called on the main thread.
    std::function<bool()> requestCameraAccess;
    std::function<bool()> isAccessibilityTrusted;

    // Engine, called on the camera output queue.
    std::function<std::optional<HandPoseResult>(const PixelBuffer&)> processPixelBuffer;
    std::function<void()> resetSequence;
    std::function<Rect()> primaryDisplayFrame;
    std::function<void(const HandPoseResult&, const VantoSettings&, const Rect&)> recognize;
    std::function<RecognizedGestureState()> activeGestureState;
    std::function<void(CursorUpdateHandler)> setCursorUpdateHandler;
    std::function<void(std::function<void()>)> setAppSwitcherHandler;
    /// Releases a held mouse button (any thread).
    std::function<void()> releaseHeldButtons;
    /// At quit: lets queued click and shortcut sequences finish (waiting at most the given
    /// seconds), then releases every button and key still held.
    std::function<void(double seconds)> finishInputEvents;
    /// How long quitting waits for a frame still being processed, and then for queued click and
    /// shortcut sequences.
    double terminationWaitSeconds = kTerminationWaitSeconds;

    // Pointer panel, main thread.
    std::function<void(ScreenPoint, const RecognizedGestureState&, const PointerSettings&, bool isTrackingActive)>
        updatePointer;
    std::function<void()> hidePointer;

    // Updater.
    std::function<void()> startAutomaticUpdateChecks;

    /// Keeps the desktop from idling while tracking; may be null.
    std::unique_ptr<IdleInhibitor> idleInhibitor;
};

}  // namespace vanto
