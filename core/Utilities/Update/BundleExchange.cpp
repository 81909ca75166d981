/*
 * Starts detached child processes: a shell that swaps an application bundle once a given process
 * has exited, and a shell that opens a folder in the file manager. Both go through spawnDetached,
 * which uses posix_spawn to make a new session whose standard streams are on /dev/null and whose
 * other descriptors are closed. Each spawned /bin/sh puts its real work in the background and
 * exits at once. reap then collects that short-lived shell, while the backgrounded work outlives
 * it.
 */
#include "Utilities/Update/BundleExchange.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// posix_spawn takes the environment explicitly, so passing environ gives the child the caller's
// variables.
extern char** environ;

namespace vanto::bundle_exchange {
namespace {

// $1 process to wait for, $2 running bundle, $3 new bundle, $4 temporary folder.
constexpr const char* kScript = R"SH(
(
    while kill -0 "$1" 2>/dev/null; do sleep 0.2; done
    swapped=no
    keep=no
    if parent=$(dirname -- "$2") && work=$(mktemp -d "$parent/.vanto-update.XXXXXX"); then
        if cp -R -p -- "$3" "$work/staged"; then
            if mv -T -- "$2" "$work/previous"; then
                if mv -T -- "$work/staged" "$2"; then
                    swapped=yes
                elif ! mv -T -- "$work/previous" "$2"; then
                    keep=yes
                fi
            fi
        fi
        if [ "$keep" = no ]; then rm -rf -- "$work"; fi
    fi
    "$2/bin/vanto" </dev/null >/dev/null 2>&1 &
    if [ "$swapped" = yes ]; then rm -rf -- "$4"; fi
) </dev/null >/dev/null 2>&1 &
)SH";

/// Runs `arguments` as a new session with its standard streams on /dev/null and no other descriptors.
bool spawnDetached(const std::vector<std::string>& arguments, pid_t& child, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int descriptor : {0, 1, 2}) {
        // Descriptor 0 is opened read-only and descriptors 1 and 2 write-only, so the child never
        // reads from or writes to the caller's terminal or pipes.
        posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // This non-portable extension closes every descriptor from 3 upward in the child, so the
    // caller's open files and sockets are not inherited.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A new session detaches the child from the caller's controlling terminal and process group.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // argv[0] is the program path, and posix_spawn does not search PATH, so it must be absolute.
    // The call returns an error number instead of setting errno.
    const int result = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        error = std::strerror(result);
        return false;
    }
    return true;
}

// Retries only when a signal interrupts the wait; any other failure ends the loop silently. The
// exit status is discarded.
void reap(pid_t child) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

const char* script() { return kScript; }

bool start(pid_t processId, const std::filesystem::path& runningBundle, const std::filesystem::path& newBundle,
           const std::filesystem::path& temporaryFolder, std::string& error) {
    pid_t shell = 0;
    // "vanto-update" becomes the script's $0, so the four values land in $1 to $4. Passed as
    // arguments, paths with spaces or quotes are never parsed as shell syntax.
    if (!spawnDetached({"/bin/sh", "-c", kScript, "vanto-update", std::to_string(processId), runningBundle.string(),
                        newBundle.string(), temporaryFolder.string()},
                       shell, error)) {
        return false;
    }
    // The shell puts its work in the background and exits at once.
    reap(shell);
    // True only means the shell started; the outcome of the swap is never reported back.
    return true;
}

void revealInFileManager(const std::filesystem::path& item) {
    pid_t opener = 0;
    std::string ignored;
    // In the background: some openers wait for the file manager to close.
    if (spawnDetached({"/bin/sh", "-c", "xdg-open \"$1\" &", "vanto-reveal", item.parent_path().string()}, opener, ignored)) {
        reap(opener);
    }
}

}  // namespace vanto::bundle_exchange
