#include <algorithm>
#include <csignal>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "App/AppLifecycleManager.h"
#include "App/CoordinatorServices.h"
#include "App/IdleInhibitor.h"
#include "App/TerminationSignals.h"
#include "support/SyntheticHand.h"
#include "support/TemporaryDirectory.h"
#include "Utilities/DiagnosticsLogger.h"
#include "Utilities/UserDefaults.h"

namespace vanto {
namespace {

using testing::SyntheticHand;

QApplication& application() {
    static int argc = 1;
    static char name[] = "vanto-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

/// A one-shot gate a fake blocks on until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard guard(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

struct RecordingInhibitor final : IdleInhibitor {
    std::vector<std::string>* log;
    explicit RecordingInhibitor(std::vector<std::string>* log) : log(log) {}
    bool inhibit(const std::string& reason) override {
        log->push_back("inhibit:" + reason);
        return true;
    }
    void release() override { log->push_back("uninhibit"); }
};

/// The engine as the coordinator sees it, recording what it is asked to do.
struct FakeEngine {
    mutable std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<std::string> inhibitorCalls;

    CoordinatorServices::FrameHandler frameHandler;
    CoordinatorServices::CursorUpdateHandler cursorHandler;
    std::function<void()> switcherHandler;

    std::atomic<bool> running{false};
    std::atomic<bool> cameraAuthorized{true};
    std::atomic<bool> accessibilityTrusted{true};
    std::atomic<bool> startFails{false};
    std::atomic<int> updateChecks{0};
    Gate* startGate = nullptr;  // startCapture waits on it when set
    Gate* detectGate = nullptr;  // detection waits on it when set
    std::promise<void>* detectEntered = nullptr;

    std::optional<HandPoseResult> nextResult = HandPoseResult::empty(TrackingState::noHandDetected);
    RecognizedGestureState state;
    std::vector<bool> recognizedTrackingFlags;  // settings.isTrackingEnabled && !isPaused per recognise call
    struct PointerUpdate {
        ScreenPoint point;
        bool isTrackingActive;
    };
    std::vector<PointerUpdate> pointerUpdates;
    VantoSettings stored;

    void record(std::string call) {
        std::lock_guard guard(mutex);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> callLog() const {
        std::lock_guard guard(mutex);
        return calls;
    }
    int count(const std::string& call) const {
        auto log = callLog();
        return static_cast<int>(std::count(log.begin(), log.end(), call));
    }

    std::optional<double> terminationWait;  ///< the coordinator's wait at quit, when not the real one
    std::vector<double> finishWaits;

    CoordinatorServices services() {
        CoordinatorServices s;
        s.loadSettings = [this] { return stored; };
        s.setFrameHandler = [this](CoordinatorServices::FrameHandler handler) { frameHandler = std::move(handler); };
        s.startCapture = [this] {
            record("startCapture");
            if (startGate) startGate->wait();
            if (startFails) throw std::runtime_error("No camera found.");
            running = true;
        };
        s.stopCapture = [this] {
            record("stopCapture");
            running = false;
        };
        s.isCaptureRunning = [this] { return running.load(); };
        s.isCameraAuthorized = [this] { return cameraAuthorized.load(); };
        s.requestCameraAccess = [this] { return cameraAuthorized.load(); };
        s.isAccessibilityTrusted = [this] { return accessibilityTrusted.load(); };
        s.processPixelBuffer = [this](const PixelBuffer&) {
            if (detectEntered) detectEntered->set_value();
            if (detectGate) detectGate->wait();
            std::lock_guard guard(mutex);
            return nextResult;
        };
        s.resetSequence = [this] { record("resetSequence"); };
        s.primaryDisplayFrame = [] { return Rect{0, 0, 1920, 1080}; };
        s.recognize = [this](const HandPoseResult&, const VantoSettings& settings, const Rect&) {
            const bool active = settings.isTrackingEnabled && !settings.isPaused;
            record(active ? "recognize" : "halt");
            std::lock_guard guard(mutex);
            recognizedTrackingFlags.push_back(active);
            if (!active) state = gesture::Idle{};
        };
        s.activeGestureState = [this] {
            std::lock_guard guard(mutex);
            return state;
        };
        s.setCursorUpdateHandler = [this](CoordinatorServices::CursorUpdateHandler handler) {
            cursorHandler = std::move(handler);
        };
        s.setAppSwitcherHandler = [this](std::function<void()> handler) { switcherHandler = std::move(handler); };
        s.releaseHeldButtons = [this] { record("releaseHeldButtons"); };
        s.finishInputEvents = [this](double seconds) {
            record("finishInputEvents");
            finishWaits.push_back(seconds);
        };
        if (terminationWait) s.terminationWaitSeconds = *terminationWait;
        s.updatePointer = [this](ScreenPoint point, const RecognizedGestureState&, const PointerSettings&,
                                 bool active) {
            record("updatePointer");
            pointerUpdates.push_back({point, active});
        };
        s.hidePointer = [this] { record("hidePointer"); };
        s.startAutomaticUpdateChecks = [this] { ++updateChecks; };
        s.idleInhibitor = std::make_unique<RecordingInhibitor>(&inhibitorCalls);
        return s;
    }
};

class AppLifecycleManagerTests : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        UserDefaults::standard().setFilePath(directory_ / "defaults.json");
        DiagnosticsLogger::shared().resetForTesting();
        engine_.stored.isTrackingEnabled = true;
    }

    AppLifecycleManager& make() {
        manager_ = std::make_unique<AppLifecycleManager>(engine_.services());
        return *manager_;
    }

    /// Lets posted tasks and background starts finish.
    void settle() {
        manager_->waitForBackgroundWorkForTesting();
        QCoreApplication::sendPostedEvents();
    }

    void deliverFrame() {
        engine_.frameHandler(PixelBuffer::filled(4, 4, 0, 0, 0));
        QCoreApplication::sendPostedEvents();
    }

    /// A frame delivered on another thread, held inside detection until `gate` opens.
    std::thread frameInFlight(Gate& gate) {
        std::promise<void> entered;
        engine_.detectGate = &gate;
        engine_.detectEntered = &entered;
        std::thread camera([this] { engine_.frameHandler(PixelBuffer::filled(4, 4, 0, 0, 0)); });
        entered.get_future().wait();
        engine_.detectEntered = nullptr;
        return camera;
    }

    /// A running session.
    AppLifecycleManager& makeTracking() {
        auto& manager = make();
        manager.startTrackingSession();
        settle();
        EXPECT_EQ(manager.trackingState(), TrackingState::tracking);
        return manager;
    }

    testing::TemporaryDirectory directory_;
    FakeEngine engine_;
    std::unique_ptr<AppLifecycleManager> manager_;
};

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

TEST_F(AppLifecycleManagerTests, CreationLoadsSettingsReadsPermissionsAndStartsNothing) {
    engine_.stored.cursorSensitivity = 2.5;
    engine_.accessibilityTrusted = false;
    auto& manager = make();
    EXPECT_EQ(manager.settings().cursorSensitivity, 2.5);
    EXPECT_EQ(manager.engineSettingsForTesting(), manager.settings());
    EXPECT_TRUE(manager.isCameraAuthorized());
    EXPECT_FALSE(manager.isAccessibilityTrusted());
    EXPECT_EQ(manager.trackingState(), TrackingState::ready);
    EXPECT_EQ(manager.selectedNav(), NavigationSection::dashboard);
    EXPECT_FALSE(manager.primaryHand());
    EXPECT_TRUE(is<gesture::Idle>(manager.activeGesture()));
    EXPECT_TRUE(engine_.frameHandler && engine_.cursorHandler && engine_.switcherHandler);
    EXPECT_EQ(engine_.updateChecks, 1);
    EXPECT_EQ(engine_.count("startCapture"), 0);
}

TEST_F(AppLifecycleManagerTests, EverySettingsChangeReachesTheEngineCopyAtOnceWithoutSaving) {
    auto& manager = make();
    QSignalSpy changed(&manager, &AppLifecycleManager::settingsChanged);
    manager.editSettings([](VantoSettings& s) { s.cursorSensitivity = 0.6; });
    EXPECT_EQ(manager.engineSettingsForTesting().cursorSensitivity, 0.6);
    VantoSettings reset;
    reset.scrollSpeed = 2.0;
    manager.setSettings(reset);
    EXPECT_EQ(manager.engineSettingsForTesting(), reset);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(UserDefaults::standard().data(VantoSettings::kStoreKey));
}

TEST_F(AppLifecycleManagerTests, ToggleTrackingSavesAndStartsThenStopsTheSession) {
    engine_.stored.isTrackingEnabled = false;
    auto& manager = make();
    manager.toggleTracking();
    settle();
    EXPECT_TRUE(manager.settings().isTrackingEnabled);
    EXPECT_TRUE(VantoSettings::load().isTrackingEnabled);
    EXPECT_TRUE(engine_.running);
    EXPECT_EQ(manager.trackingState(), TrackingState::tracking);
    EXPECT_EQ(engine_.inhibitorCalls, std::vector<std::string>{"inhibit:Vanto Real-time Gesture Tracking"});

    deliverFrame();
    manager.toggleTracking();
    settle();
    EXPECT_FALSE(VantoSettings::load().isTrackingEnabled);
    EXPECT_FALSE(engine_.running);
    EXPECT_EQ(manager.trackingState(), TrackingState::ready);
    EXPECT_FALSE(manager.primaryHand());
    EXPECT_TRUE(is<gesture::Idle>(manager.activeGesture()));
    EXPECT_EQ(engine_.inhibitorCalls.back(), "uninhibit");
    const auto log = engine_.callLog();
    const auto stop = std::find(log.begin(), log.end(), "stopCapture");
    ASSERT_NE(stop, log.end());
    EXPECT_EQ(std::vector<std::string>(stop, log.end()),
              (std::vector<std::string>{"stopCapture", "resetSequence", "releaseHeldButtons", "hidePointer", "halt",
                                        "releaseHeldButtons"}));
}

TEST_F(AppLifecycleManagerTests, StopWithoutASessionStillReleasesHidesAndResets) {
    engine_.stored.isTrackingEnabled = false;
    engine_.stored.isPaused = true;
    auto& manager = make();
    manager.togglePause();
    manager.togglePause();  // paused again, nothing running
    EXPECT_EQ(manager.trackingState(), TrackingState::paused);
    engine_.calls.clear();
    manager.stopTrackingSession();
    settle();
    EXPECT_EQ(engine_.callLog(), (std::vector<std::string>{"stopCapture", "resetSequence", "releaseHeldButtons",
                                                           "hidePointer", "halt", "releaseHeldButtons"}));
    EXPECT_EQ(manager.trackingState(), TrackingState::ready);
    EXPECT_TRUE(engine_.inhibitorCalls.empty()) << "no activity was held";
}

TEST_F(AppLifecycleManagerTests, StartOutcomes) {
    struct Case {
        bool cameraAuthorized;
        bool startFails;
        TrackingState expected;
    } cases[] = {
        {true, false, TrackingState::tracking},
        {false, false, TrackingState::permissionRequired},
        {true, true, TrackingState::error},
    };
    for (const Case& c : cases) {
        engine_.cameraAuthorized = c.cameraAuthorized;
        engine_.startFails = c.startFails;
        auto& manager = make();
        manager.startTrackingSession();
        settle();
        EXPECT_EQ(manager.trackingState(), c.expected) << title(c.expected);
        EXPECT_EQ(manager.isCameraAuthorized(), c.cameraAuthorized);
        EXPECT_EQ(engine_.count("startCapture"), c.cameraAuthorized ? 1 : 0);
        EXPECT_TRUE(manager.settings().isTrackingEnabled);
        engine_.calls.clear();
        manager_.reset();
    }
}

TEST_F(AppLifecycleManagerTests, AutomaticStartOnlyWhenAllowedAndNothingRuns) {
    struct Case {
        const char* name;
        bool camera, accessibility, enabled, paused, running;
        bool starts;
    } cases[] = {
        {"all allow", true, true, true, false, false, true},
        {"no camera access", false, true, true, false, false, false},
        {"not trusted", true, false, true, false, false, false},
        {"tracking off", true, true, false, false, false, false},
        {"paused", true, true, true, true, false, false},
        {"capture already running", true, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        engine_.cameraAuthorized = c.camera;
        engine_.accessibilityTrusted = c.accessibility;
        engine_.stored.isTrackingEnabled = c.enabled;
        engine_.stored.isPaused = c.paused;
        engine_.running = c.running;
        auto& manager = make();
        manager.refreshPermissions();
        settle();
        EXPECT_EQ(engine_.count("startCapture"), c.starts ? 1 : 0) << c.name;
        EXPECT_EQ(manager.isCameraAuthorized(), c.camera) << c.name;
        EXPECT_EQ(manager.isAccessibilityTrusted(), c.accessibility) << c.name;
        engine_.calls.clear();
        manager_.reset();
    }
}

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

TEST_F(AppLifecycleManagerTests, NoHandInViewDoesNotRestartCaptureOnEveryTick) {
    auto& manager = makeTracking();
    QSignalSpy stateChanges(&manager, &AppLifecycleManager::trackingStateChanged);
    for (int tick = 0; tick < 4; ++tick) {
        deliverFrame();
        manager.refreshPermissions();
        settle();
    }
    EXPECT_EQ(manager.trackingState(), TrackingState::noHandDetected);
    EXPECT_EQ(stateChanges.count(), 1);
    EXPECT_EQ(engine_.count("startCapture"), 1);
}

TEST_F(AppLifecycleManagerTests, FailedStartIsRetriedByTheNextTick) {
    engine_.startFails = true;
    auto& manager = make();
    manager.refreshPermissions();
    settle();
    EXPECT_EQ(manager.trackingState(), TrackingState::error);
    engine_.startFails = false;
    manager.refreshPermissions();
    settle();
    EXPECT_EQ(manager.trackingState(), TrackingState::tracking);
    EXPECT_EQ(engine_.count("startCapture"), 2);
}

TEST_F(AppLifecycleManagerTests, StopWhileAStartWaitsForTheCameraIsNotUndone) {
    Gate gate;
    engine_.startGate = &gate;
    auto& manager = make();
    manager.startTrackingSession();
    while (engine_.count("startCapture") == 0) std::this_thread::yield();
    manager.stopTrackingSession();
    gate.open();
    settle();
    EXPECT_EQ(manager.trackingState(), TrackingState::ready);
    EXPECT_FALSE(engine_.running) << "capture that started after the stop is stopped again";
    EXPECT_FALSE(manager.isStartPending());
}

TEST_F(AppLifecycleManagerTests, StopBeforeTheStartRunsKeepsCaptureOff) {
    Gate gate;
    engine_.startGate = &gate;
    auto& manager = make();
    manager.startTrackingSession();  // occupies the start worker
    while (engine_.count("startCapture") == 0) std::this_thread::yield();
    manager.stopTrackingSession();
    manager.startTrackingSession();  // waits behind the first
    manager.stopTrackingSession();
    gate.open();
    settle();
    EXPECT_EQ(engine_.count("startCapture"), 1);
    EXPECT_FALSE(engine_.running);
    EXPECT_EQ(manager.trackingState(), TrackingState::ready);
}

TEST_F(AppLifecycleManagerTests, PauseReleasesAndHidesWhileTheCameraKeepsRunning) {
    auto& manager = makeTracking();
    engine_.calls.clear();
    manager.togglePause();
    EXPECT_TRUE(VantoSettings::load().isPaused);
    EXPECT_TRUE(manager.engineSettingsForTesting().isPaused);
    EXPECT_EQ(engine_.callLog(), (std::vector<std::string>{"releaseHeldButtons", "hidePointer"}));
    EXPECT_EQ(manager.trackingState(), TrackingState::paused);
    EXPECT_TRUE(engine_.running);

    engine_.nextResult = SyntheticHand().pointing().result(10.0);
    deliverFrame();
    EXPECT_TRUE(manager.primaryHand());
    EXPECT_EQ(manager.trackingState(), TrackingState::paused);
    EXPECT_EQ(engine_.callLog().back(), "halt");

    manager.togglePause();
    EXPECT_EQ(manager.trackingState(), TrackingState::tracking);
    deliverFrame();
    EXPECT_EQ(engine_.callLog().back(), "recognize");
}

TEST_F(AppLifecycleManagerTests, ResumeWithNothingRunningLeavesTheStateToTheAutomaticStart) {
    engine_.stored.isPaused = true;
    auto& manager = make();
    manager.refreshPermissions();
    settle();
    EXPECT_EQ(engine_.count("startCapture"), 0);
    manager.togglePause();
    settle();
    EXPECT_EQ(engine_.count("startCapture"), 1);
    EXPECT_EQ(manager.trackingState(), TrackingState::tracking);

    // Tracking off: resuming publishes that nothing runs.
    engine_.running = false;
    engine_.stored.isTrackingEnabled = false;
    engine_.stored.isPaused = true;
    auto& off = make();
    off.togglePause();
    settle();
    EXPECT_EQ(off.trackingState(), TrackingState::ready);
}

TEST_F(AppLifecycleManagerTests, FramePublication) {
    auto& manager = makeTracking();
    const HandPoseResult withHand = SyntheticHand().pointing().result(10.0);
    struct Case {
        const char* name;
        std::optional<HandPoseResult> result;
        TrackingState expected;
        bool hasHand;
    } cases[] = {
        {"hand", withHand, TrackingState::tracking, true},
        {"no hand", HandPoseResult::empty(TrackingState::noHandDetected), TrackingState::noHandDetected, false},
        {"detector failed", HandPoseResult::empty(TrackingState::error), TrackingState::error, false},
    };
    for (const Case& c : cases) {
        engine_.nextResult = c.result;
        engine_.state = c.hasHand ? RecognizedGestureState{gesture::Pointing{{0.5, 0.5}}} : gesture::Idle{};
        deliverFrame();
        EXPECT_EQ(manager.trackingState(), c.expected) << c.name;
        EXPECT_EQ(manager.primaryHand().has_value(), c.hasHand) << c.name;
        EXPECT_EQ(is<gesture::Pointing>(manager.activeGesture()), c.hasHand) << c.name;
    }

    // The busy detector's frame is counted as dropped and changes nothing published.
    engine_.nextResult = withHand;
    deliverFrame();
    engine_.nextResult = std::nullopt;
    QSignalSpy published(&manager, &AppLifecycleManager::primaryHandChanged);
    deliverFrame();
    EXPECT_EQ(published.count(), 0);
    EXPECT_TRUE(manager.primaryHand());
    EXPECT_EQ(DiagnosticsLogger::shared().droppedFrameCount(), 1);
}

TEST_F(AppLifecycleManagerTests, FramesAfterAStopPublishNothing) {
    auto& manager = makeTracking();
    engine_.nextResult = SyntheticHand().pointing().result(10.0);
    engine_.frameHandler(PixelBuffer::filled(4, 4, 0, 0, 0));  // processed, publication still queued
    manager.stopTrackingSession();
    deliverFrame();  // arrives after the stop
    settle();
    EXPECT_EQ(manager.trackingState(), TrackingState::ready);
    EXPECT_FALSE(manager.primaryHand());
}

TEST_F(AppLifecycleManagerTests, PointerUpdateQueuedBeforeAPauseDoesNotShowThePanel) {
    auto& manager = makeTracking();
    engine_.cursorHandler(ScreenPoint{300, 200}, gesture::Pointing{{0.5, 0.5}});
    QCoreApplication::sendPostedEvents();
    engine_.cursorHandler(ScreenPoint{310, 200}, gesture::Pointing{{0.5, 0.5}});  // queued before the pause
    manager.togglePause();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(engine_.pointerUpdates.size(), 2u);
    EXPECT_TRUE(engine_.pointerUpdates[0].isTrackingActive);
    EXPECT_EQ(engine_.pointerUpdates[0].point, (ScreenPoint{300, 200}));
    EXPECT_FALSE(engine_.pointerUpdates[1].isTrackingActive);
}

TEST_F(AppLifecycleManagerTests, StopHaltsTheEngineBehindTheFrameInFlight) {
    auto& manager = makeTracking();
    engine_.nextResult = SyntheticHand().pointing().result(10.0);
    Gate gate;
    std::thread camera = frameInFlight(gate);
    manager.stopTrackingSession();
    gate.open();
    camera.join();
    settle();
    const auto log = engine_.callLog();
    const auto recognized = std::find(log.begin(), log.end(), "recognize");
    const auto halted = std::find(log.begin(), log.end(), "halt");
    ASSERT_NE(recognized, log.end());
    ASSERT_NE(halted, log.end());
    EXPECT_LT(recognized, halted) << "the halt runs after the frame that was in flight";
    EXPECT_EQ(log.back(), "releaseHeldButtons");
    EXPECT_EQ(manager.trackingState(), TrackingState::ready);
}

TEST_F(AppLifecycleManagerTests, TerminationStopsCaptureAndHaltsWithABoundedWait) {
    engine_.terminationWait = 0;  // the frame in flight is not waited for at all
    auto& manager = makeTracking();
    Gate gate;
    std::thread camera = frameInFlight(gate);
    engine_.calls.clear();
    manager.prepareForTermination();  // the frame never finishes in time
    EXPECT_EQ(engine_.callLog(), (std::vector<std::string>{"stopCapture", "releaseHeldButtons", "finishInputEvents"}));
    EXPECT_EQ(engine_.finishWaits, std::vector<double>{0});
    EXPECT_EQ(engine_.inhibitorCalls.back(), "uninhibit");
    gate.open();
    camera.join();
}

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

TEST(TerminationSignalsTests, SigtermBecomesAnOrdinaryQuit) {
    application();
    TerminationSignals watcher;
    ASSERT_TRUE(watcher.isInstalled());
    EXPECT_FALSE(TerminationSignals().isInstalled()) << "one owner of the handlers";
    QSignalSpy requested(&watcher, &TerminationSignals::terminationRequested);
    bool quit = false;
    QObject::connect(&application(), &QCoreApplication::aboutToQuit, [&] { quit = true; });
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // fails the test instead of hanging
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(quit);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), SIGTERM);
}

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
