/*
 * Opens an installed help page: searchDirectories lists candidate folders, findPage takes the
 * first that holds the page's file, fileURL turns its absolute path into a percent-encoded file
 * URL, and openURL spawns xdg-open on it without a shell.
 */
#include "Utilities/HelpPages.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "Utilities/DebugLog.h"

extern char** environ;

namespace vanto::help {

std::string fileName(HelpPage page) {
    switch (page) {
        case HelpPage::cameraAccess:
            return "camera-access.html";
        case HelpPage::inputAccess:
            return "input-access.html";
    }
    // Reached only for a value outside the listed cases; the empty name makes findPage test the
    // folder itself, which is no regular file, so the page counts as missing.
    return {};
}

std::vector<std::filesystem::path> searchDirectories() {
    std::vector<std::filesystem::path> directories;
    std::error_code error;
    // Without /proc, only the compile-time folder, if any, is searched.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // From /opt/x/bin/vanto this yields /opt/x/share/vanto/help.
    if (!error) directories.push_back(executable.parent_path().parent_path() / "share" / "vanto" / "help");
#ifdef VANTO_HELP_INSTALL_DIR
    directories.emplace_back(VANTO_HELP_INSTALL_DIR);
#endif
    return directories;
}

std::optional<std::filesystem::path> findPage(HelpPage page, const std::vector<std::filesystem::path>& directories) {
    for (const auto& directory : directories) {
        const auto candidate = directory / fileName(page);
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return std::filesystem::absolute(candidate, error);
    }
    return std::nullopt;
}

std::string fileURL(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : std::filesystem::absolute(path).string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            // High nibble then low nibble: a space, 0x20, becomes "%20".
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

bool openURL(const std::string& url) {
    std::string program = "xdg-open";
    std::string argument = url;
    // argv needs mutable char pointers, hence the local copies that outlive the spawn call.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        DebugLog::log([&] { return "Help: cannot start xdg-open for " + url; });
        return false;
    }
    // Some openers wait for the browser: reap the child without holding up the caller.
    std::thread([pid] {
        int status = 0;
        // Retries when a signal interrupts the wait, so the child is reaped and leaves no zombie.
        while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void openPage(HelpPage page) {
    const auto path = findPage(page, searchDirectories());
    if (!path) {
        DebugLog::log([&] { return "Help: page " + fileName(page) + " is not installed"; });
        return;
    }
    openURL(fileURL(*path));
}

}  // namespace vanto::help
