#pragma once

namespace vanto {

/// The two permissions a tracking session depends on: camera access and the trust to post
/// input. `shared()` asks the process's permission managers.
class TrackingPermissions {
public:
    virtual ~TrackingPermissions() = default;

    /// The camera and accessibility permission managers of the process.
    static TrackingPermissions& shared();

    /// Camera access as the system reports it now.
    virtual bool isCameraAuthorized() = 0;
    /// Asks for camera access when it was never asked for; returns the answer. May block: never
    /// called on the main thread.
    virtual bool requestCameraAccess() = 0;
    /// Whether input may be posted, asked afresh; never prompts.
    virtual bool isAccessibilityTrusted() = 0;
};

}  // namespace vanto
