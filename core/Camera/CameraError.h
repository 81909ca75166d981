#pragma once

#include <stdexcept>
#include <string>

namespace vanto {

/// An error of the camera: a failed start, or a device that stopped while streaming.
/// `what()` is the message to show or log; `domain` and `code` tell errors apart.
class CameraError : public std::runtime_error {
public:
    /// Domain of the manager's own errors (code -1: no camera).
    static constexpr const char* kManagerDomain = "Vanto.CameraManager";
    /// Domain of errors reported by a device; the code is the system's errno.
    static constexpr const char* kDeviceDomain = "Vanto.CameraDevice";
    static constexpr int kNoCameraCode = -1;

    CameraError(std::string domain, int code, const std::string& message)
        : std::runtime_error(message), domain_(std::move(domain)), code_(code) {}

    const std::string& domain() const { return domain_; }
    int code() const { return code_; }

    /// "No camera found.": no capture device is connected.
    static CameraError noCameraFound() { return CameraError(kManagerDomain, kNoCameraCode, "No camera found."); }

    /// A device error: "<what> <path>: <strerror(errnum)>".
    static CameraError fromErrno(const std::string& what, const std::string& path, int errnum);

private:
    std::string domain_;
    int code_;
};

}  // namespace vanto
