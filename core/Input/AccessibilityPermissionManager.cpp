/*
 * Decides whether synthetic input can be posted by asking two probes: an XTest check on the
 * $DISPLAY server and a write check on the uinput device. The shared instance wires in the real
 * probes, and the XTest answer is cached per display name under a mutex.
 */
#include "Input/AccessibilityPermissionManager.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>

namespace vanto {

AccessibilityPermissionManager& AccessibilityPermissionManager::shared() {
    static AccessibilityPermissionManager manager(
        Probe{[] { return displayHasXTest(); }, [] { return uinputIsWritable(); }}, help::openPage);
    return manager;
}

AccessibilityPermissionManager::AccessibilityPermissionManager(Probe probe, help::PageOpener openPage)
    : probe_(std::move(probe)), openPage_(std::move(openPage)) {}

bool AccessibilityPermissionManager::isTrusted() const {
    // Either probe is enough, and an empty probe counts as no. The XTest probe is asked first, so
    // uinput is checked only when it says no.
    return (probe_.displayHasXTest && probe_.displayHasXTest()) ||
           (probe_.uinputIsWritable && probe_.uinputIsWritable());
}

void AccessibilityPermissionManager::openAccessibilitySettings() const {
    if (openPage_) openPage_(help::HelpPage::inputAccess);
}

bool AccessibilityPermissionManager::DisplayAnswers::hasXTest(const std::string& displayName) {
    std::lock_guard guard(mutex_);
    // A known display is answered from the cache without opening a connection.
    if (const auto known = answers_.find(displayName); known != answers_.end()) return known->second;
    const std::optional<bool> answer = ask_(displayName);
    // An unreachable display is not cached, so the next call asks it again.
    if (!answer) return false;
    answers_.emplace(displayName, *answer);
    return *answer;
}

bool AccessibilityPermissionManager::displayHasXTest() {
    const char* name = std::getenv("DISPLAY");
    // An unset or empty $DISPLAY means no X11 display, and no connection is tried.
    if (!name || !*name) return false;
    static DisplayAnswers answers([](const std::string& displayName) -> std::optional<bool> {
        Display* display = XOpenDisplay(displayName.c_str());
        if (!display) return std::nullopt;
        int opcode = 0, event = 0, error = 0;
        const bool present = XQueryExtension(display, "XTEST", &opcode, &event, &error);
        XCloseDisplay(display);
        return present;
    });
    return answers.hasXTest(name);
}

bool AccessibilityPermissionManager::uinputIsWritable(const std::filesystem::path& device) {
    // access() tests existence and write permission with the process's real user and group IDs.
    return ::access(device.c_str(), W_OK) == 0;
}

}  // namespace vanto
