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
    return (probe_.displayHasXTest && probe_.displayHasXTest()) ||
           (probe_.uinputIsWritable && probe_.uinputIsWritable());
}

void AccessibilityPermissionManager::openAccessibilitySettings() const {
    if (openPage_) openPage_(help::HelpPage::inputAccess);
}

bool AccessibilityPermissionManager::displayHasXTest() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    Display* display = XOpenDisplay(name);
    if (!display) return false;
    int opcode = 0, event = 0, error = 0;
    const bool present = XQueryExtension(display, "XTEST", &opcode, &event, &error);
    XCloseDisplay(display);
    return present;
}

bool AccessibilityPermissionManager::uinputIsWritable(const std::filesystem::path& device) {
    return ::access(device.c_str(), W_OK) == 0;
}

}  // namespace vanto
