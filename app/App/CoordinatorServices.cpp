#include "App/CoordinatorServices.h"

#include <stdexcept>

#include "App/IdleInhibitor.h"
#include "Camera/CameraManager.h"
#include "Camera/CameraPermissionManager.h"
#include "Input/AccessibilityPermissionManager.h"
#include "Features/Pointer/PointerOverlayController.h"
#include "Gestures/GestureRecognizer.h"
#include "Update/UpdaterConnection.h"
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
      updatePointer([](ScreenPoint, const RecognizedGestureState&, const PointerSettings&, bool) {}),
      hidePointer([] {}),
      startAutomaticUpdateChecks([] {}) {}

CoordinatorServices::~CoordinatorServices() = default;
CoordinatorServices::CoordinatorServices(CoordinatorServices&&) noexcept = default;
CoordinatorServices& CoordinatorServices::operator=(CoordinatorServices&&) noexcept = default;

const VisionConfiguration CoordinatorServices::kVisionConfiguration{
    .maximumHandCount = 1, .minimumJointConfidence = 0.4f, .targetFrameRate = 30, .mirrorHorizontally = true};

CoordinatorServices CoordinatorServices::live() {
    CoordinatorServices services;
    services.loadSettings = [] { return VantoSettings::load(); };
    services.useCamera(CameraManager::shared());
    services.isCameraAuthorized = [] { return CameraPermissionManager::shared().isAuthorized(); };
    services.requestCameraAccess = [] { return CameraPermissionManager::shared().requestAccess(); };
    services.isAccessibilityTrusted = [] { return AccessibilityPermissionManager::shared().isTrusted(); };
    services.useHandPoseService(std::make_shared<HandPoseService>(kVisionConfiguration));
    services.useRecognizer(GestureRecognizer::shared());
    services.useInputControllers();
    services.usePointerPanel();
    services.startAutomaticUpdateChecks = [] {
        // The updater reports on the main thread, and its request to end the application
        // takes the same way out as Quit, which stops capture first.
        connectUpdaterToApplication(AppUpdateManager::shared());
        AppUpdateManager::shared().startAutomaticUpdateChecks();
    };
    services.idleInhibitor = makeDesktopIdleInhibitor();
    return services;
}

void CoordinatorServices::useCamera(CameraFrameProvider& camera) {
    setFrameHandler = [&camera](FrameHandler handler) { camera.setFrameHandler(std::move(handler)); };
    startCapture = [&camera] { camera.startCapture(); };
    stopCapture = [&camera] { camera.stopCapture(); };
    isCaptureRunning = [&camera] { return camera.isRunning(); };
}

void CoordinatorServices::useHandPoseService(std::shared_ptr<HandPoseService> service) {
    processPixelBuffer = [service](const PixelBuffer& frame) { return service->processPixelBuffer(frame); };
    resetSequence = [service] { service->resetSequence(); };
}

void CoordinatorServices::useRecognizer(GestureRecognizer& recognizer) {
    recognize = [&recognizer](const HandPoseResult& pose, const VantoSettings& settings, const Rect& displayFrame) {
        recognizer.process(pose, settings, displayFrame);
    };
    activeGestureState = [&recognizer] { return recognizer.activeState(); };
    setCursorUpdateHandler = [&recognizer](CursorUpdateHandler handler) {
        recognizer.setOnCursorUpdate(std::move(handler));
    };
}

void CoordinatorServices::useInputControllers() {
    primaryDisplayFrame = [] { return CursorController::shared().primaryDisplayFrame(); };
    releaseHeldButtons = [] { MouseEventController::shared().safetyReleaseHeldButtons(); };
    finishInputEvents = [](double seconds) { vanto::finishInputEvents(seconds); };
    setAppSwitcherHandler = [](std::function<void()> handler) {
        SystemActionController::shared().setOnToggleAppSwitcher(std::move(handler));
    };
}

void CoordinatorServices::usePointerPanel() {
    updatePointer = [](ScreenPoint point, const RecognizedGestureState& gesture, const PointerSettings& pointer,
                       bool isTrackingActive) {
        PointerOverlayController::shared().update(point, gesture, pointer, isTrackingActive);
    };
    hidePointer = [] { PointerOverlayController::shared().hide(); };
}

}  // namespace vanto
