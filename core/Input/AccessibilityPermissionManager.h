#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Utilities/HelpPages.h"

namespace vanto {

/// Whether this process may post input events on this desktop: yes on an X11 display with the
/// XTest extension, or with write access to /dev/uinput. Nothing here ever prompts.
class AccessibilityPermissionManager {
public:
    /// The two questions behind the answer; tests replace them.
    struct Probe {
        std::function<bool()> displayHasXTest;
        std::function<bool()> uinputIsWritable;
    };

    /// Which displays offer XTest, asked once per display: the half-second permission check
    /// must not open a connection every time. A display that could not be reached is asked
    /// again next time (its server may start later).
    class DisplayAnswers {
    public:
        /// Asks the display itself: whether it offers XTest, none when it cannot be reached.
        using Ask = std::function<std::optional<bool>(const std::string& displayName)>;
        explicit DisplayAnswers(Ask ask) : ask_(std::move(ask)) {}
        bool hasXTest(const std::string& displayName);

    private:
        Ask ask_;
        std::mutex mutex_;
        std::map<std::string, bool> answers_;
    };

    static AccessibilityPermissionManager& shared();

    AccessibilityPermissionManager(Probe probe, help::PageOpener openPage);

    bool isTrusted() const;

    /// Opens the help page on input-injection access.
    void openAccessibilitySettings() const;

    /// The X display named by `$DISPLAY` is reachable and offers XTest (see `DisplayAnswers`).
    static bool displayHasXTest();
    /// `device` exists and this process may write to it.
    static bool uinputIsWritable(const std::filesystem::path& device = "/dev/uinput");

private:
    Probe probe_;
    help::PageOpener openPage_;
};

}  // namespace vanto
