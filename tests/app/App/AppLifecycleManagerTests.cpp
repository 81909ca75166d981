/*
 * Tests the lifecycle manager, the navigation-section names and the termination handling, all
 * against one process-wide QApplication and a fake coordinator engine. Each fixture test builds
 * the manager from the fake's services and the stored settings. It then drives the manager through
 * the fake (permission flags, delivered frames, the switcher callback) or through Qt events, and
 * checks its properties and change signals. Work the manager posts or runs in the background shows
 * up only after settle() or sendPostedEvents(), so tests call one of these before asserting. The
 * termination tests run the real event loop, guarded by a timer that exits with code 1, so a
 * missed quit fails instead of hanging.
 */
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "App/AppLifecycleManager.h"
#include "App/TerminationSignals.h"
#include "Utilities/UserDefaults.h"
#include "app/CoordinatorTestSupport.h"
#include "support/SyntheticHand.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

// Creates the QApplication on the first call and never destroys it. argc and argv are static
// because QApplication keeps referring to them for its whole life. Every test that needs Qt calls
// this first, so the order in which tests run does not matter.
QApplication& application() {
    static int argc = 1;
    static char name[] = "vanto-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class AppLifecycleManagerTests : public ::testing::Test {
protected:
    // Points the defaults store at a file in this test's temporary directory, so tests never share
    // saved settings. It also turns tracking on both in the fake engine and in the stored settings
    // the manager is later built from.
    void SetUp() override {
        application();
        UserDefaults::standard().setFilePath(directory_ / "defaults.json");
        engine_.allowTracking();
        stored_.isTrackingEnabled = true;
    }

    // Reads stored_ and the fake's flags at this moment, so a test must set them before calling
    // this. Assigning manager_ destroys any manager built earlier in the same test.
    AppLifecycleManager& make() {
        manager_ = std::make_unique<AppLifecycleManager>(engine_.coordinatorServices(stored_));
        return *manager_;
    }

    /// Lets posted tasks and background starts finish.
    void settle() {
        // Waits for background work before sending posted events, so any task that work posts when
        // it finishes is delivered in the same call.
        manager_->waitForBackgroundWorkForTesting();
        QCoreApplication::sendPostedEvents();
    }

    // Declared first, so it is destroyed after every other member.
    testing::TemporaryDirectory directory_;
    testing::FakeCoordinatorServices engine_;
    VantoSettings stored_;
    // Null until make() runs; settle() dereferences it, so settle() is only usable after make().
    std::unique_ptr<AppLifecycleManager> manager_;
};

// Each section must round-trip through its raw value, and parsing must be exact: a case change,
// another name, an empty string or a trailing space each give nullopt. The dashboard's raw value
// is "Overview", so "dashboard" itself is rejected.
TEST(NavigationSectionTests, RawValuesIconsAndExactParsing) {
    EXPECT_EQ(rawValue(NavigationSection::dashboard), "Overview");
    EXPECT_EQ(title(NavigationSection::gestures), "Gestures");
    EXPECT_EQ(icon(NavigationSection::settings), "gearshape");
    EXPECT_EQ(icon(NavigationSection::gestures), "hand.point.up.left");
    for (NavigationSection section : kAllNavigationSections) {
        EXPECT_EQ(navigationSectionFromRawValue(rawValue(section)), section);
    }
    for (const char* text : {"overview", "dashboard", "SETTINGS", "", "Gestures "}) {
        EXPECT_EQ(navigationSectionFromRawValue(text), std::nullopt) << text;
    }
}

// A manager built with stored settings takes those settings and the fake's accessibility flag, and
// selects the dashboard. It runs exactly one update check but starts no capture.
TEST_F(AppLifecycleManagerTests, CreationPublishesTheSessionAndStartsTheUpdateChecksButNoSession) {
    stored_.cursorSensitivity = 2.5;
    engine_.accessibilityTrusted = false;
    auto& manager = make();
    EXPECT_EQ(manager.settings().cursorSensitivity, 2.5);
    EXPECT_FALSE(manager.isAccessibilityTrusted());
    EXPECT_EQ(manager.selectedNav(), NavigationSection::dashboard);
    EXPECT_EQ(engine_.updateChecks(), 1);
    EXPECT_EQ(engine_.count("startCapture"), 0);
}

// Both permissions start out denied. One settings edit, two permission refreshes and one delivered
// frame must emit each change signal exactly once, so the second refresh, with nothing changed,
// must emit nothing.
TEST_F(AppLifecycleManagerTests, EverySessionChangeEmitsItsSignal) {
    engine_.cameraAuthorized = false;
    engine_.accessibilityTrusted = false;
    auto& manager = make();
    struct Spy {
        const char* name;
        std::unique_ptr<QSignalSpy> spy;
        int expected;
    };
    // Each signal is a parameterless member function, so one helper can attach a QSignalSpy to any
    // of them through a void() member pointer.
    const auto spy = [&](const char* name, void (AppLifecycleManager::*signal)(), int expected) {
        return Spy{name, std::make_unique<QSignalSpy>(&manager, signal), expected};
    };
    Spy spies[] = {
        spy("settings", &AppLifecycleManager::settingsChanged, 1),
        spy("trackingState", &AppLifecycleManager::trackingStateChanged, 1),
        spy("primaryHand", &AppLifecycleManager::primaryHandChanged, 1),
        spy("activeGesture", &AppLifecycleManager::activeGestureChanged, 1),
        spy("isCameraAuthorized", &AppLifecycleManager::isCameraAuthorizedChanged, 1),
        spy("isAccessibilityTrusted", &AppLifecycleManager::isAccessibilityTrustedChanged, 1),
    };
    manager.editSettings([](VantoSettings& s) { s.cursorSensitivity = 0.6; });
    engine_.cameraAuthorized = true;
    engine_.accessibilityTrusted = true;
    manager.refreshPermissions();  // both granted: the session starts
    manager.refreshPermissions();  // nothing changed
    // Lets the session started by the first refresh finish before any frame is delivered.
    settle();
    // The frame holds a pointing hand and the fake's active state is Pointing; together they
    // account for the single primaryHand and activeGesture emissions.
    engine_.setNextResult(testing::SyntheticHand().pointing().result(10.0));
    engine_.setActiveState(gesture::Pointing{{0.5, 0.5}});
    engine_.deliverFrame();
    settle();
    for (const Spy& s : spies) EXPECT_EQ(s.spy->count(), s.expected) << s.name;
}

// Each setter is called twice with the same value, and only the first call may emit. The getters
// afterwards confirm that every value was stored.
TEST_F(AppLifecycleManagerTests, WindowFlagsEmitTheirSignalOnlyOnChange) {
    auto& manager = make();
    struct Case {
        const char* name;
        std::function<void()> set;
        void (AppLifecycleManager::*signal)();
    } cases[] = {
        {"isAccessibilityBannerDismissed", [&] { manager.setAccessibilityBannerDismissed(true); },
         &AppLifecycleManager::isAccessibilityBannerDismissedChanged},
        {"isCalibrating", [&] { manager.setCalibrating(true); }, &AppLifecycleManager::isCalibratingChanged},
        {"showFloatingAppSwitcher", [&] { manager.setShowFloatingAppSwitcher(true); },
         &AppLifecycleManager::showFloatingAppSwitcherChanged},
        {"isOnboardingPresented", [&] { manager.setOnboardingPresented(true); },
         &AppLifecycleManager::isOnboardingPresentedChanged},
        {"selectedNav", [&] { manager.setSelectedNav(NavigationSection::gestures); },
         &AppLifecycleManager::selectedNavChanged},
        {"practiceClickCount", [&] { manager.setPracticeClickCount(3); }, &AppLifecycleManager::practiceClickCountChanged},
        {"isCameraAuthorized", [&] { manager.setCameraAuthorized(false); },
         &AppLifecycleManager::isCameraAuthorizedChanged},
    };
    for (const Case& c : cases) {
        QSignalSpy changed(&manager, c.signal);
        c.set();
        c.set();
        EXPECT_EQ(changed.count(), 1) << c.name;
    }
    EXPECT_TRUE(manager.isAccessibilityBannerDismissed() && manager.isCalibrating() &&
                manager.showFloatingAppSwitcher() && manager.isOnboardingPresented());
    EXPECT_EQ(manager.selectedNav(), NavigationSection::gestures);
    EXPECT_EQ(manager.practiceClickCount(), 3);
    EXPECT_FALSE(manager.isCameraAuthorized());
}

// The became-active notification must not reread permissions at once: the reread is posted, so the
// camera flag changes only once posted events are sent. Settling then lets the newly granted
// camera trigger exactly one automatic capture start.
TEST_F(AppLifecycleManagerTests, BecomingActiveRereadsThePermissions) {
    engine_.cameraAuthorized = false;
    auto& manager = make();
    EXPECT_FALSE(manager.isCameraAuthorized());
    engine_.cameraAuthorized = true;
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(manager.isCameraAuthorized()) << "read in a later turn of the main thread";
    QCoreApplication::sendPostedEvents();  // posted tasks only: the telemetry timer does not run here
    EXPECT_TRUE(manager.isCameraAuthorized());
    settle();
    EXPECT_EQ(engine_.count("startCapture"), 1) << "and the automatic start applies";
}

// The fake's switcher callback runs first on another thread, and the overlay flag must stay
// unchanged until the posted task runs on the main thread. Each invocation toggles the flag, from
// false to true and back.
TEST_F(AppLifecycleManagerTests, SwitcherCallbackFlipsTheOverlayOnTheMainThread) {
    auto& manager = make();
    std::thread([&] { engine_.switcherHandler(); }).join();
    EXPECT_FALSE(manager.showFloatingAppSwitcher());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(manager.showFloatingAppSwitcher());
    engine_.switcherHandler();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(manager.showFloatingAppSwitcher());
}

// With no window at all, openCalibration still selects the dashboard and sets the calibrating
// flag. Before setMainWindow, openDashboard must find the QMainWindow among the top-level widgets
// and skip the visible Qt::Tool panel. Afterwards it must show the registered window even when it
// is hidden.
TEST_F(AppLifecycleManagerTests, OpenDashboardShowsTheMainWindowAndSkipsPanels) {
    auto& manager = make();
    manager.setSelectedNav(NavigationSection::settings);
    manager.openCalibration();  // no window at all: selects and flags all the same
    EXPECT_EQ(manager.selectedNav(), NavigationSection::dashboard);
    EXPECT_TRUE(manager.isCalibrating());

    QWidget panel(nullptr, Qt::Tool);
    panel.show();
    QMainWindow window;
    manager.setSelectedNav(NavigationSection::gestures);
    manager.openDashboard();
    EXPECT_TRUE(window.isVisible()) << "found in the window list";
    EXPECT_EQ(manager.selectedNav(), NavigationSection::dashboard);

    window.hide();
    manager.setMainWindow(&window);
    manager.openDashboard();
    EXPECT_TRUE(window.isVisible());
}

// SIGTERM raised while the loop runs must emit terminationRequested once, carrying the signal
// number, and end with an ordinary quit: aboutToQuit fires and exec() returns 0. While the first
// watcher exists, a second one must report that it is not installed.
TEST(TerminationSignalsTests, SigtermBecomesAnOrdinaryQuit) {
    application();
    TerminationSignals watcher;
    ASSERT_TRUE(watcher.isInstalled());
    EXPECT_FALSE(TerminationSignals().isInstalled()) << "one owner of the handlers";
    QSignalSpy requested(&watcher, &TerminationSignals::terminationRequested);
    bool quit = false;
    QObject::connect(&application(), &QCoreApplication::aboutToQuit, [&] { quit = true; });
    // A zero-delay single shot fires only once exec() is running, so the signal arrives inside the
    // event loop.
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // fails the test instead of hanging
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(quit);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), SIGTERM);
}

// exitApplication must end the loop with code 0 even though the only open window ignores its close
// event.
TEST(TerminationSignalsTests, ExitCannotBeRefusedByAWindowThatRefusesToClose) {
    application();
    struct StayingWindow : QMainWindow {
        void closeEvent(QCloseEvent* event) override { event->ignore(); }
    } window;
    window.show();
    QTimer::singleShot(0, [] { exitApplication(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // fails the test instead of hanging
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

}  // namespace
}  // namespace vanto
