#pragma once

#include <filesystem>
#include <functional>

#include "Utilities/HelpPages.h"

namespace vanto {

/// Whether this process may post input events on this desktop, asked afresh on every
/// read: yes on an X11 display with the XTest extension, or with write access to
/// /dev/uinput. Nothing here ever prompts.
class AccessibilityPermissionManager {
public:
    /// The two questions behind the answer; tests replace them.
    struct Probe {
        std::function<bool()> displayHasXTest;
        std::function<bool()> uinputIsWritable;
    };

    static AccessibilityPermissionManager& shared();

    AccessibilityPermissionManager(Probe probe, help::PageOpener openPage);

    bool isTrusted() const;

    /// Opens the help page on input-injection access.
    void openAccessibilitySettings() const;

    /// The X display named by `$DISPLAY` is reachable and offers XTest.
    static bool displayHasXTest();
    /// `device` exists and this process may write to it.
    static bool uinputIsWritable(const std::filesystem::path& device = "/dev/uinput");

private:
    Probe probe_;
    help::PageOpener openPage_;
};

}  // namespace vanto
