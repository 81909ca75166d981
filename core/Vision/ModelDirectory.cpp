/*
 * Picks the model folder. A nonempty VANTO_MODEL_DIR wins; otherwise the folder is
 * share/vanto/models beside the running executable's directory.
 */
#include <cstdlib>
#include <system_error>

#include "Vision/HandPoseDetector.h"

namespace vanto {

std::filesystem::path defaultModelDirectory() {
    if (const char* overridden = std::getenv("VANTO_MODEL_DIR"); overridden && *overridden) {
        return std::filesystem::path(overridden);
    }
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // If /proc/self/exe cannot be read, the base falls back to the current directory.
    const auto base = error ? std::filesystem::current_path(error) : executable.parent_path();
    return (base / ".." / "share" / "vanto" / "models").lexically_normal();
}

}  // namespace vanto
