/*
 * Launches the whole VantoApp with its settings folder in a temporary directory, and checks
 * close-to-hide together with the single-instance reopen path. A zero-delay timer runs once the
 * event loop starts: it selects Settings, closes the window, records that the window is hidden,
 * then acts as a second launch through SingleInstance. The window must end up visible again on the
 * dashboard.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "App/AppLifecycleManager.h"
#include "App/VantoApp.h"
#include "Platform/SingleInstance.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

TEST(VantoAppLaunchTests, ClosingHidesTheWindowAndASecondLaunchBringsItBackOnTheOverview) {
    testing::TemporaryDirectory folder;
    testing::ScopedEnvironment config("XDG_CONFIG_HOME", (folder.path() / "config").c_str());
    int argc = 1;
    char name[] = "vanto";
    char* argv[] = {name, nullptr};
    VantoApp app(argc, argv);
    ASSERT_FALSE(app.isSecondaryLaunch());

    bool hiddenByClose = false;
    bool secondLaunchAnswered = false;
    QTimer::singleShot(0, [&] {
        AppLifecycleManager::shared().setSelectedNav(NavigationSection::settings);
        app.mainWindow().close();
        hiddenByClose = !app.mainWindow().isVisible();
        secondLaunchAnswered = SingleInstance(SingleInstance::defaultServerName()).notifyRunningInstance();
    });
    QTimer poll;
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Polled every 10 ms: the loop ends once the hidden window is visible again, or after 300
        // ticks (about three seconds) so a failure cannot hang.
        if ((hiddenByClose && app.mainWindow().isVisible()) || ++ticks > 300) QCoreApplication::exit(0);
    });
    poll.start(10);
    EXPECT_EQ(app.exec(), 0);
    EXPECT_TRUE(hiddenByClose);
    EXPECT_TRUE(secondLaunchAnswered);
    EXPECT_TRUE(app.mainWindow().isVisible());
    EXPECT_EQ(AppLifecycleManager::shared().selectedNav(), NavigationSection::dashboard);
}

}  // namespace
}  // namespace vanto
