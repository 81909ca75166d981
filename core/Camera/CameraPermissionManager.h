#pragma once

#include <memory>

#include "Camera/VideoDevice.h"
#include "Utilities/HelpPages.h"

namespace vanto {

/// Camera access as the system grants it. The values are those stored and compared elsewhere.
enum class CameraAuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

/// Camera access, asked afresh of the system on every read. On Linux access is the
/// permission to open the camera's device node: authorized when one can be opened,
/// denied when nodes exist but none can be opened (usually a missing `video` group),
/// not determined when there is no camera at all. There is no prompt.
class CameraPermissionManager {
public:
    static CameraPermissionManager& shared();

    CameraPermissionManager(std::shared_ptr<VideoDeviceSystem> devices, help::PageOpener openPage);

    CameraAuthorizationStatus status() const;
    bool isAuthorized() const { return status() == CameraAuthorizationStatus::authorized; }

    /// Answers at once: false when denied or restricted, true otherwise (nothing to ask).
    bool requestAccess() const;

    /// The answer a person gets who asks for camera access on a screen: asks like
    /// `requestAccess()`, and is granted only when a camera can be opened now, so that a
    /// machine without a camera is never shown as having access.
    bool askForAccess() const;

    /// Opens the help page on camera access.
    void openSystemSettingsCameraPrivacy() const;

    /// Not determined: asks (see `requestAccess()`) and opens the help page on a refusal;
    /// any other status: opens the help page and returns false.
    bool promptOrOpenSettings() const;

private:
    std::shared_ptr<VideoDeviceSystem> devices_;
    help::PageOpener openPage_;
};

}  // namespace vanto
