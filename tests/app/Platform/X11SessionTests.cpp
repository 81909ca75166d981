// The display check that runs before the application object: a missing or unreachable X display
// is named, while another platform, or a Wayland session, passes without one.
#include <gtest/gtest.h>

#include "Platform/X11Session.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using testing::ScopedEnvironment;

TEST(X11SessionTests, TheDisplayCheckNamesAMissingOrUnreachableDisplayOnlyWhenX11IsTheWay) {
    struct Case {
        const char* platform;   // QT_QPA_PLATFORM
        const char* argument;   // -platform
        const char* display;    // DISPLAY
        const char* wayland;    // WAYLAND_DISPLAY
        const char* problem;    // what the message starts with; null when there is none
    };
    // An empty DISPLAY counts as unset. Offscreen and minimal need no display. A -platform
    // argument wins over QT_QPA_PLATFORM, so offscreen in the environment with xcb as the argument
    // still needs DISPLAY. WAYLAND_DISPLAY alone passes unless xcb is asked for.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "no display: DISPLAY is not set."},
        {nullptr, nullptr, "", nullptr, "no display: DISPLAY is not set."},
        {"xcb", nullptr, ":4242", nullptr, "cannot open the X display \":4242\"."},
        {nullptr, nullptr, ":4242", nullptr, "cannot open the X display \":4242\"."},
        {"offscreen", nullptr, nullptr, nullptr, nullptr},
        {"minimal", nullptr, ":4242", nullptr, nullptr},
        {nullptr, "offscreen", nullptr, nullptr, nullptr},
        {"offscreen", "xcb", nullptr, nullptr, "no display: DISPLAY is not set."},
        {nullptr, nullptr, nullptr, "wayland-0", nullptr},
        {"xcb", nullptr, nullptr, "wayland-0", "no display: DISPLAY is not set."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("platform ") + (c.platform ? c.platform : "-") + ", argument " +
                     (c.argument ? c.argument : "-") + ", display " + (c.display ? c.display : "-") + ", wayland " +
                     (c.wayland ? c.wayland : "-"));
        // The three variables are set inside the loop body, once for each case.
        ScopedEnvironment platform("QT_QPA_PLATFORM", c.platform);
        ScopedEnvironment display("DISPLAY", c.display);
        ScopedEnvironment wayland("WAYLAND_DISPLAY", c.wayland);
        char program[] = "vanto";
        char option[] = "-platform";
        std::string argument = c.argument ? c.argument : "";
        // argv keeps its null terminator. An argc of 3 passes "-platform <value>"; an argc of 1
        // passes only the program name, so the other entries are not read.
        char* argv[] = {program, option, argument.data(), nullptr};
        const auto problem = x11::displayProblem(c.argument ? 3 : 1, argv);
        if (c.problem == nullptr) {
            EXPECT_EQ(problem, std::nullopt);
        } else {
            ASSERT_TRUE(problem.has_value());
            // rfind(prefix, 0) == 0 is a starts-with test. The full message is printed when it
            // fails.
            EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
        }
    }
}

}  // namespace
}  // namespace vanto
