#include "App/AppLifecycleManager.h"

#include <exception>
#include <mutex>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include "App/CoordinatorServices.h"
#include "App/IdleInhibitor.h"
#include "Pipeline/FramePipeline.h"
#include "Utilities/DiagnosticsLogger.h"
#include "Utilities/SerialQueue.h"

namespace vanto {

/// What the engine's callbacks hold of the coordinator: a weak way to post a task to it.
/// The coordinator clears `owner` when it goes away; posting then does nothing.
struct AppLifecycleManager::Bridge {
    std::mutex mutex;
    AppLifecycleManager* owner = nullptr;

    template <typename Task>
    void post(Task&& task) {
        std::lock_guard guard(mutex);
        if (!owner) return;
        QMetaObject::invokeMethod(
            owner, [target = owner, task = std::forward<Task>(task)]() mutable { task(*target); },
            Qt::QueuedConnection);
    }
};

AppLifecycleManager& AppLifecycleManager::shared() {
    // Created once, on first use, and kept for the life of the process.
    static AppLifecycleManager* const instance = new AppLifecycleManager(CoordinatorServices::live());
    return *instance;
}

AppLifecycleManager::AppLifecycleManager(CoordinatorServices services, QObject* parent)
    : QObject(parent),
      services_(std::make_unique<CoordinatorServices>(std::move(services))),
      bridge_(std::make_shared<Bridge>()),
      startQueue_(std::make_unique<SerialQueue>("com.vanto.coordinator.start", QualityOfService::userInitiated)),
      haltQueue_(std::make_unique<SerialQueue>("com.vanto.coordinator.halt", QualityOfService::userInteractive)) {
    bridge_->owner = this;

    // The stored settings become the published value and the engine's copy.
    settings_ = services_->loadSettings();
    pipeline_ = std::make_shared<FramePipeline>(
        FrameStages{
            .detect = services_->processPixelBuffer,
            .displayFrame = services_->primaryDisplayFrame,
            .recognize = services_->recognize,
            .activeState = services_->activeGestureState,
            .releaseHeldButtons = services_->releaseHeldButtons,
        },
        settings_);

    isCameraAuthorized_ = services_->isCameraAuthorized();
    isAccessibilityTrusted_ = services_->isAccessibilityTrusted();

    setupSystemActionBindings();
    setupCameraPipeline();
    startTelemetryTimer();
    setupAppActivationObserver();
    services_->startAutomaticUpdateChecks();
}

AppLifecycleManager::~AppLifecycleManager() {
    {
        std::lock_guard guard(bridge_->mutex);
        bridge_->owner = nullptr;
    }
    pipeline_->close();
    pipeline_->waitForFrameInFlight();
    services_->setFrameHandler({});
    services_->setCursorUpdateHandler({});
    services_->setAppSwitcherHandler({});
    // Queued work finishes first; what it posts finds no owner any more.
    startQueue_.reset();
    haltQueue_.reset();
    if (holdsTrackingActivity_ && services_->idleInhibitor) services_->idleInhibitor->release();
}

// Published properties ------------------------------------------------------------------------

void AppLifecycleManager::setSettings(const VantoSettings& settings) {
    settings_ = settings;
    pipeline_->settingsHolder().store(settings_);
    emit settingsChanged();
}

void AppLifecycleManager::setTrackingState(TrackingState state) {
    if (trackingState_ == state) return;
    trackingState_ = state;
    emit trackingStateChanged();
}

void AppLifecycleManager::setPrimaryHand(std::optional<HandSkeleton> hand) {
    if (!hand && !primaryHand_) return;
    primaryHand_ = std::move(hand);
    emit primaryHandChanged();
}

void AppLifecycleManager::setActiveGesture(RecognizedGestureState state) {
    if (activeGesture_ == state) return;
    activeGesture_ = std::move(state);
    emit activeGestureChanged();
}

void AppLifecycleManager::setCurrentFPS(double fps) {
    if (currentFPS_ == fps) return;
    currentFPS_ = fps;
    emit currentFPSChanged();
}

void AppLifecycleManager::setCurrentInferenceMs(double ms) {
    if (currentInferenceMs_ == ms) return;
    currentInferenceMs_ = ms;
    emit currentInferenceMsChanged();
}

void AppLifecycleManager::setCameraAuthorized(bool authorized) {
    if (isCameraAuthorized_ == authorized) return;
    isCameraAuthorized_ = authorized;
    emit isCameraAuthorizedChanged();
}

void AppLifecycleManager::setAccessibilityTrusted(bool trusted) {
    if (isAccessibilityTrusted_ == trusted) return;
    isAccessibilityTrusted_ = trusted;
    emit isAccessibilityTrustedChanged();
}

void AppLifecycleManager::setAccessibilityBannerDismissed(bool dismissed) {
    if (isAccessibilityBannerDismissed_ == dismissed) return;
    isAccessibilityBannerDismissed_ = dismissed;
    emit isAccessibilityBannerDismissedChanged();
}

void AppLifecycleManager::setCalibrating(bool calibrating) {
    if (isCalibrating_ == calibrating) return;
    isCalibrating_ = calibrating;
    emit isCalibratingChanged();
}

void AppLifecycleManager::setShowFloatingAppSwitcher(bool show) {
    if (showFloatingAppSwitcher_ == show) return;
    showFloatingAppSwitcher_ = show;
    emit showFloatingAppSwitcherChanged();
}

void AppLifecycleManager::setOnboardingPresented(bool presented) {
    if (isOnboardingPresented_ == presented) return;
    isOnboardingPresented_ = presented;
    emit isOnboardingPresentedChanged();
}

void AppLifecycleManager::setSelectedNav(NavigationSection section) {
    if (selectedNav_ == section) return;
    selectedNav_ = section;
    emit selectedNavChanged();
}

void AppLifecycleManager::setPracticeClickCount(int count) {
    if (practiceClickCount_ == count) return;
    practiceClickCount_ = count;
    emit practiceClickCountChanged();
}

void AppLifecycleManager::setMainWindow(QWidget* window) { mainWindow_ = window; }

// Window operations ------------------------------------------------------------------------------

namespace {

/// A top-level window that can be the main window: not a panel, tool window, popup or tip.
bool canBecomeMainWindow(const QWidget* widget) {
    if (!widget->isWindow()) return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
        return !widget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
    default:
        return false;
    }
}

}  // namespace

void AppLifecycleManager::openDashboard() {
    setSelectedNav(NavigationSection::dashboard);
    QWidget* window = mainWindow_;
    if (!window) {
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (canBecomeMainWindow(candidate)) {
                window = candidate;
                break;
            }
        }
    }
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    else window->show();
    window->raise();
    window->activateWindow();
}

void AppLifecycleManager::openCalibration() {
    openDashboard();
    setCalibrating(true);
}

// Tracking session -------------------------------------------------------------------------------

void AppLifecycleManager::startTrackingSession() {
    if (!holdsTrackingActivity_) {
        if (services_->idleInhibitor) services_->idleInhibitor->inhibit(kTrackingActivityReason);
        holdsTrackingActivity_ = true;
    }
    const std::uint64_t generation = sessionGeneration_;
    pipeline_->open(generation);
    ++pendingStarts_;
    startQueue_->async([bridge = bridge_, pipeline = pipeline_, services = services_.get(), generation] {
        const bool granted = services->requestCameraAccess();
        const bool trusted = services->isAccessibilityTrusted();
        bridge->post([=](AppLifecycleManager& manager) { manager.applyStartPermissions(generation, granted, trusted); });
        bool started = false;
        // A stop that came first wins: capture is not started for a session already over.
        if (granted && pipeline->isOpen() && pipeline->generation() == generation) {
            try {
                services->startCapture();
                started = true;
            } catch (const std::exception&) {
                started = false;
            }
        }
        bridge->post([=](AppLifecycleManager& manager) { manager.finishStart(generation, granted, started); });
    });
}

void AppLifecycleManager::applyStartPermissions(std::uint64_t generation, bool accessGranted,
                                                bool accessibilityTrusted) {
    if (generation != sessionGeneration_) return;
    setCameraAuthorized(accessGranted);
    setAccessibilityTrusted(accessibilityTrusted);
}

void AppLifecycleManager::finishStart(std::uint64_t generation, bool accessGranted, bool captureStarted) {
    --pendingStarts_;
    if (generation != sessionGeneration_) {
        // The session was stopped while this start waited. Undo a capture start that slipped in
        // after the stop, unless a newer session wants the camera.
        if (captureStarted && !pipeline_->isOpen()) services_->stopCapture();
        return;
    }
    if (!accessGranted) setTrackingState(TrackingState::permissionRequired);
    else setTrackingState(captureStarted ? TrackingState::tracking : TrackingState::error);
}

void AppLifecycleManager::stopTrackingSession() {
    if (holdsTrackingActivity_) {
        if (services_->idleInhibitor) services_->idleInhibitor->release();
        holdsTrackingActivity_ = false;
    }
    ++sessionGeneration_;
    pipeline_->close();
    services_->stopCapture();
    services_->resetSequence();
    services_->releaseHeldButtons();
    services_->hidePointer();
    setTrackingState(TrackingState::ready);
    setPrimaryHand(std::nullopt);
    setActiveGesture(gesture::Idle{});
    haltEngineBehindFrames();
}

void AppLifecycleManager::haltEngineBehindFrames() {
    haltQueue_->async([pipeline = pipeline_] { pipeline->halt(); });
}

void AppLifecycleManager::toggleTracking() {
    editSettings([](VantoSettings& settings) { settings.isTrackingEnabled = !settings.isTrackingEnabled; });
    settings_.save();
    if (settings_.isTrackingEnabled) startTrackingSession();
    else stopTrackingSession();
}

void AppLifecycleManager::togglePause() {
    editSettings([](VantoSettings& settings) { settings.isPaused = !settings.isPaused; });
    settings_.save();
    if (settings_.isPaused) {
        services_->releaseHeldButtons();
        services_->hidePointer();
        setTrackingState(TrackingState::paused);
        return;
    }
    if (services_->isCaptureRunning()) {
        setTrackingState(TrackingState::tracking);
        return;
    }
    // Nothing runs (launched paused, or tracking off): the automatic start decides.
    setTrackingState(TrackingState::ready);
    refreshPermissions();
}

void AppLifecycleManager::refreshPermissions() {
    const bool cameraAuthorized = services_->isCameraAuthorized();
    const bool accessibilityTrusted = services_->isAccessibilityTrusted();
    setCameraAuthorized(cameraAuthorized);
    setAccessibilityTrusted(accessibilityTrusted);

    if (!cameraAuthorized || !accessibilityTrusted) return;
    if (!settings_.isTrackingEnabled || settings_.isPaused) return;
    // Start only when nothing runs or is starting: a session without a hand in view keeps running.
    if (pendingStarts_ > 0 || services_->isCaptureRunning()) return;
    startTrackingSession();
}

void AppLifecycleManager::prepareForTermination() {
    ++sessionGeneration_;
    pipeline_->close();
    services_->stopCapture();
    // Waits (bounded) for a frame still being processed, halts the recogniser behind it and
    // releases held buttons.
    pipeline_->halt(services_->terminationWaitSeconds);
    services_->finishInputEvents(services_->terminationWaitSeconds);
    if (holdsTrackingActivity_) {
        if (services_->idleInhibitor) services_->idleInhibitor->release();
        holdsTrackingActivity_ = false;
    }
}

// Telemetry and activation -----------------------------------------------------------------------

void AppLifecycleManager::startTelemetryTimer() {
    telemetryTimer_ = new QTimer(this);
    telemetryTimer_->setInterval(kTelemetryIntervalMs);
    connect(telemetryTimer_, &QTimer::timeout, this, &AppLifecycleManager::telemetryTick);
    telemetryTimer_->start();
}

void AppLifecycleManager::telemetryTick() {
    refreshPermissions();
    setCurrentFPS(DiagnosticsLogger::shared().currentFPS());
    setCurrentInferenceMs(DiagnosticsLogger::shared().averageInferenceMs());
}

void AppLifecycleManager::setupAppActivationObserver() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) QTimer::singleShot(0, this, &AppLifecycleManager::refreshPermissions);
    });
}

// Engine callbacks ---------------------------------------------------------------------------------

void AppLifecycleManager::setupSystemActionBindings() {
    services_->setAppSwitcherHandler([bridge = bridge_] {
        bridge->post([](AppLifecycleManager& manager) {
            manager.setShowFloatingAppSwitcher(!manager.showFloatingAppSwitcher());
        });
    });
}

void AppLifecycleManager::setupCameraPipeline() {
    services_->setFrameHandler([bridge = bridge_, pipeline = pipeline_](const PixelBuffer& frame) {
        std::optional<FrameOutcome> outcome = pipeline->processFrame(frame);
        if (!outcome) return;
        bridge->post([outcome = std::move(*outcome)](AppLifecycleManager& manager) {
            manager.publishFrame(outcome.generation, outcome.result, outcome.state);
        });
    });
    services_->setCursorUpdateHandler(
        [bridge = bridge_, pipeline = pipeline_](ScreenPoint point, const RecognizedGestureState& state) {
            // The frame's settings are shared with the main thread, not copied.
            std::shared_ptr<const VantoSettings> settings = pipeline->settingsHolder().current();
            const std::uint64_t generation = pipeline->generation();
            bridge->post([=, settings = std::move(settings)](AppLifecycleManager& manager) {
                manager.applyCursorUpdate(generation, point, state, *settings);
            });
        });
}

void AppLifecycleManager::publishFrame(std::uint64_t generation, const HandPoseResult& result,
                                       const RecognizedGestureState& state) {
    // A frame of a session that has since stopped publishes nothing: the stop's reset stands.
    if (generation != sessionGeneration_) return;
    setPrimaryHand(result.primaryHand);
    setTrackingState(settings_.isPaused ? TrackingState::paused : result.state);
    setActiveGesture(state);
}

void AppLifecycleManager::applyCursorUpdate(std::uint64_t generation, ScreenPoint point,
                                            const RecognizedGestureState& state, const VantoSettings& snapshot) {
    if (generation != sessionGeneration_) return;
    // The settings may have changed since the frame (a pause): the panel shows only while
    // both the frame's copy and the current settings say tracking is active.
    const bool isTrackingActive = snapshot.isTrackingEnabled && !snapshot.isPaused &&
                                  settings_.isTrackingEnabled && !settings_.isPaused;
    services_->updatePointer(point, state, snapshot.pointer, isTrackingActive);
}

// Tests --------------------------------------------------------------------------------------------

void AppLifecycleManager::publishFrameForTesting(const HandPoseResult& result, const RecognizedGestureState& state) {
    publishFrame(sessionGeneration_, result, state);
}

void AppLifecycleManager::waitForBackgroundWorkForTesting() {
    startQueue_->drain();
    haltQueue_->drain();
    QCoreApplication::sendPostedEvents(this);
}

VantoSettings AppLifecycleManager::engineSettingsForTesting() const { return pipeline_->settingsHolder().snapshot(); }

}  // namespace vanto
