/*
 * Launches the real VantoApp and, from a zero-delay timer run inside its event loop, records that
 * the main window is visible and quits; exit code 0 and the "Vanto" title are then expected.
 */
#include <QTimer>

#include <gtest/gtest.h>

#include "App/VantoApp.h"

namespace vanto {
namespace {

TEST(VantoAppTests, StartsShowsItsWindowAndQuitsCleanly) {
    int argc = 1;
    char name[] = "vanto";
    char* argv[] = {name, nullptr};
    VantoApp app(argc, argv);
    bool wasVisible = false;
    QTimer::singleShot(0, [&] {
        wasVisible = app.mainWindow().isVisible();
        QApplication::quit();
    });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_TRUE(wasVisible);
    EXPECT_EQ(app.mainWindow().windowTitle(), "Vanto");
}

}  // namespace
}  // namespace vanto
