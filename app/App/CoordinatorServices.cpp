#include "App/CoordinatorServices.h"

#include <memory>

#include "App/DesktopIdleInhibitor.h"
#include "Camera/CameraManager.h"
#include "Features/Pointer/PointerOverlayController.h"
#include "Gestures/GestureRecognizer.h"
#include "Input/InputControls.h"
#include "Pipeline/PointerPanel.h"
#include "Pipeline/TrackingPermissions.h"
#include "Update/UpdaterConnection.h"
#include "Utilities/DiagnosticsLogger.h"
#include "Vision/HandPoseService.h"

namespace vanto {
namespace {

/// The application's floating pointer panel, made on first use.
class SharedPointerPanel final : public PointerPanel {
public:
    void update(ScreenPoint cursorPoint, const RecognizedGestureState& gesture, const PointerSettings& settings,
                bool isTrackingActive) override {
        PointerOverlayController::shared().update(cursorPoint, gesture, settings, isTrackingActive);
    }
    void hide() override { PointerOverlayController::shared().hide(); }
};

class SharedUpdater final : public AutomaticUpdateChecks {
public:
    void startAutomaticUpdateChecks() override {
        // The updater reports on the main thread, and its request to end the application
        // takes the same way out as Quit, which stops capture first.
        connectUpdaterToApplication(AppUpdateManager::shared());
        AppUpdateManager::shared().startAutomaticUpdateChecks();
    }
};

/// The services of the process that are not singletons of their own.
struct LiveServices {
    HandPoseService handPose{CoordinatorServices::kVisionConfiguration};
    std::unique_ptr<IdleInhibitor> idleInhibitor = makeDesktopIdleInhibitor();
    SharedPointerPanel pointerPanel;
    SharedUpdater updater;
};

}  // namespace

const VisionConfiguration CoordinatorServices::kVisionConfiguration{
    .maximumHandCount = 1, .minimumJointConfidence = 0.4f, .targetFrameRate = 30, .mirrorHorizontally = true};

CoordinatorServices CoordinatorServices::live() {
    static LiveServices* const live = new LiveServices;
    return CoordinatorServices{
        .engine =
            TrackingSessionServices{
                .camera = CameraManager::shared(),
                .handPose = live->handPose,
                .recognizer = GestureRecognizer::shared(),
                .input = InputControls::shared(),
                .permissions = TrackingPermissions::shared(),
                .idleInhibitor = *live->idleInhibitor,
                .pointerPanel = live->pointerPanel,
                .diagnostics = DiagnosticsLogger::shared(),
            },
        .storedSettings = VantoSettings::load(),
        .updates = live->updater,
    };
}

}  // namespace vanto
