#include "App/CoordinatorServices.h"

#include <stdexcept>

#include "App/IdleInhibitor.h"
#include "Features/Pointer/PointerOverlayController.h"
#include "Input/CursorController.h"
#include "Input/InputShutdown.h"
#include "Input/MouseEventController.h"
#include "Input/SystemActionController.h"
#include "Vision/HandPoseService.h"

namespace vanto {

// Defaults stand for a machine with nothing attached: no camera, no permissions, a detector
// that is always busy, no input. `live()` replaces them with the process's services.
CoordinatorServices::CoordinatorServices()
    : loadSettings([] { return VantoSettings{}; }),
      setFrameHandler([](FrameHandler) {}),
      startCapture([] { throw std::runtime_error("No camera found."); }),
      stopCapture([] {}),
      isCaptureRunning([] { return false; }),
      isCameraAuthorized([] { return false; }),
      requestCameraAccess([] { return false; }),
      isAccessibilityTrusted([] { return false; }),
      processPixelBuffer([](const PixelBuffer&) { return std::optional<HandPoseResult>{}; }),
      resetSequence([] {}),
      primaryDisplayFrame([] { return Rect{}; }),
      recognize([](const HandPoseResult&, const VantoSettings&, const Rect&) {}),
      activeGestureState([] { return RecognizedGestureState{}; }),
      setCursorUpdateHandler([](CursorUpdateHandler) {}),
      setAppSwitcherHandler([](std::function<void()>) {}),
      releaseHeldButtons([] {}),
      finishInputEvents([](double) {}),
      updatePointer([](Point, const RecognizedGestureState&, const PointerSettings&, bool) {}),
      hidePointer([] {}),
      startAutomaticUpdateChecks([] {}) {}

CoordinatorServices::~CoordinatorServices() = default;
CoordinatorServices::CoordinatorServices(CoordinatorServices&&) noexcept = default;
CoordinatorServices& CoordinatorServices::operator=(CoordinatorServices&&) noexcept = default;

CoordinatorServices CoordinatorServices::live() {
    CoordinatorServices services;
    services.loadSettings = [] { return VantoSettings::load(); };

    // The one hand-pose service of the process: one hand, joints below 0.4 confidence dropped.
    auto vision = std::make_shared<HandPoseService>(VisionConfiguration{
        .maximumHandCount = 1, .minimumJointConfidence = 0.4f, .targetFrameRate = 30, .mirrorHorizontally = true});
    services.processPixelBuffer = [vision](const PixelBuffer& frame) { return vision->processPixelBuffer(frame); };
    services.resetSequence = [vision] { vision->resetSequence(); };

    services.primaryDisplayFrame = [] { return CursorController::shared().primaryDisplayFrame(); };
    services.releaseHeldButtons = [] { MouseEventController::shared().safetyReleaseHeldButtons(); };
    services.finishInputEvents = [](double seconds) { vanto::finishInputEvents(seconds); };
    services.setAppSwitcherHandler = [](std::function<void()> handler) {
        SystemActionController::shared().setOnToggleAppSwitcher(std::move(handler));
    };

    services.updatePointer = [](Point point, const RecognizedGestureState& gesture, const PointerSettings& pointer,
                                bool isTrackingActive) {
        PointerOverlayController::shared().update(point, gesture, pointer, isTrackingActive);
    };
    services.hidePointer = [] { PointerOverlayController::shared().hide(); };
    services.idleInhibitor = makeDesktopIdleInhibitor();
    return services;
}

}  // namespace vanto
