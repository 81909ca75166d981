/*
 * Backs the shared TrackingPermissions with a singleton that forwards each query to the
 * process-wide camera and accessibility permission managers.
 */
#include "Pipeline/TrackingPermissions.h"

#include "Camera/CameraPermissionManager.h"
#include "Input/AccessibilityPermissionManager.h"

namespace vanto {
namespace {

class SharedTrackingPermissions final : public TrackingPermissions {
public:
    bool isCameraAuthorized() override { return CameraPermissionManager::shared().isAuthorized(); }
    bool requestCameraAccess() override { return CameraPermissionManager::shared().requestAccess(); }
    bool isAccessibilityTrusted() override { return AccessibilityPermissionManager::shared().isTrusted(); }
};

}  // namespace

// The function-local static is built on the first call, with thread-safe initialisation, and lives
// until the process exits.
TrackingPermissions& TrackingPermissions::shared() {
    static SharedTrackingPermissions permissions;
    return permissions;
}

}  // namespace vanto
