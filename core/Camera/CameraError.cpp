/*
 * Builds device-domain camera errors whose code is the errno and whose message ends with
 * strerror's text.
 */
#include "Camera/CameraError.h"

#include <cstring>

namespace vanto {

CameraError CameraError::fromErrno(const std::string& what, const std::string& path, int errnum) {
    return CameraError(kDeviceDomain, errnum, what + " " + path + ": " + std::strerror(errnum));
}

}  // namespace vanto
