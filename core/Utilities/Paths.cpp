/*
 * Finds the user's home, config and state folders from the environment, with fallbacks, and
 * replaces files atomically. The folder getters go through xdgDirectory and homeDirectory.
 * writeFileAtomically first follows symbolic links with resolveSymbolicLinks, so its temporary
 * file sits beside the real target. It then writes the file completely through writeAll, flushes
 * it, renames it over the target and finally syncs the folder.
 */
#include "Utilities/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace vanto::paths {
namespace {

std::filesystem::path xdgDirectory(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    // Only an absolute value counts: an unset, empty or relative variable falls back, so
    // XDG_CONFIG_HOME=cfg still gives ~/.config/vanto.
    if (value != nullptr && value[0] == '/') return std::filesystem::path(value) / "vanto";
    return homeDirectory() / fallbackBelowHome / "vanto";
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // write may accept fewer bytes than asked, so each pass resumes at the offset already
        // written.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            // An interrupted call is retried; any other error stays in errno for the caller to
            // read.
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::filesystem::path homeDirectory() {
    // An empty HOME counts as unset; /tmp is the last resort when the password database has no
    // entry either.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
    return "/tmp";
}

std::filesystem::path configDirectory() { return xdgDirectory("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path stateDirectory() { return xdgDirectory("XDG_STATE_HOME", ".local/state"); }

std::filesystem::path resolveSymbolicLinks(const std::filesystem::path& file) {
    // As many hops as the kernel follows before it gives up on a loop.
    constexpr int kMaximumLinks = 40;
    std::filesystem::path target = file;
    std::error_code error;
    // is_symlink with an error code yields false for a missing path, so a dangling link's target
    // ends the walk and is returned as it stands.
    for (int hop = 0; hop < kMaximumLinks && std::filesystem::is_symlink(target, error); ++hop) {
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) break;
        // A relative link is read against the link's own folder: /a/b pointing to ../c gives
        // /a/../c.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes, std::error_code* error) {
    std::error_code ignored;
    // Every outcome is written through failure, so a null error pointer simply discards the
    // reason.
    std::error_code& failure = error ? *error : ignored;
    failure.clear();
    const auto fail = [&](int code) {
        failure = std::error_code(code, std::generic_category());
        return false;
    };
    const std::filesystem::path target = resolveSymbolicLinks(file);
    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code folderError;
        std::filesystem::create_directories(folder, folderError);
        if (folderError) {
            failure = folderError;
            return false;
        }
    }
    // The file's own permissions stay; a new file is private to its owner.
    mode_t mode = 0600;
    // Only the permission bits are kept (07777 drops the file-type bits); the target was already
    // resolved, so the link's target is what gets stat'ed.
    if (struct stat existing {}; ::stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

    // The hidden ".name.XXXXXX" file sits in the same folder as the target, so the rename stays
    // within one file system.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return fail(errno);
    int code = 0;
    // errno is captured straight after the first failing call, before close can overwrite it; the
    // calls after a failure are skipped.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0 || ::fchmod(fd, mode) != 0) code = errno;
    // A close error is reported only when nothing failed before it.
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && ::rename(pattern.c_str(), target.c_str()) != 0) code = errno;
    if (code != 0) {
        ::unlink(pattern.c_str());
        return fail(code);
    }
    // Make the rename itself durable.
    if (const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace vanto::paths
