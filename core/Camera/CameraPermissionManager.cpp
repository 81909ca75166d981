/*
 * Reports camera access by probing the device nodes afresh on every call. Asking for access never
 * prompts: it only reflects that status, and refusals or a settled status lead to the help page
 * through the injected opener.
 */
#include "Camera/CameraPermissionManager.h"

namespace vanto {

CameraPermissionManager& CameraPermissionManager::shared() {
    static CameraPermissionManager manager(makeDefaultVideoDeviceSystem(), help::openPage);
    return manager;
}

CameraPermissionManager::CameraPermissionManager(std::shared_ptr<VideoDeviceSystem> devices,
                                                 help::PageOpener openPage)
    : devices_(std::move(devices)), openPage_(std::move(openPage)) {}

CameraAuthorizationStatus CameraPermissionManager::status() const {
    const auto paths = devices_->devicePaths();
    // No device nodes at all reads as not determined, so a machine without a camera is neither
    // authorized nor denied.
    if (paths.empty()) return CameraAuthorizationStatus::notDetermined;
    for (const auto& path : paths) {
        if (devices_->isAccessible(path)) return CameraAuthorizationStatus::authorized;
    }
    return CameraAuthorizationStatus::denied;
}

bool CameraPermissionManager::requestAccess() const {
    switch (status()) {
        case CameraAuthorizationStatus::restricted:
        case CameraAuthorizationStatus::denied:
            return false;
        default:
            return true;
    }
}

bool CameraPermissionManager::askForAccess() const { return requestAccess() && isAuthorized(); }

void CameraPermissionManager::openSystemSettingsCameraPrivacy() const {
    // With no opener installed, nothing happens.
    if (openPage_) openPage_(help::HelpPage::cameraAccess);
}

bool CameraPermissionManager::promptOrOpenSettings() const {
    // Normally only a camera-less machine takes this branch, where requestAccess returns true and
    // no page opens.
    if (status() == CameraAuthorizationStatus::notDetermined) {
        const bool granted = requestAccess();
        if (!granted) openSystemSettingsCameraPrivacy();
        return granted;
    }
    openSystemSettingsCameraPrivacy();
    return false;
}

}  // namespace vanto
