#include "App/AppLifecycleManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTimer>

#include "App/CoordinatorServices.h"

namespace vanto {

AppLifecycleManager& AppLifecycleManager::shared() {
    // Created once, on first use, and kept for the life of the process.
    static AppLifecycleManager* const instance = new AppLifecycleManager(CoordinatorServices::live());
    return *instance;
}

AppLifecycleManager::AppLifecycleManager(CoordinatorServices services, QObject* parent)
    : QObject(parent),
      // The stored settings become the published value and the engine's copy; the session reads
      // the permissions and installs the engine's callbacks.
      session_(std::make_unique<TrackingSession>(services.engine, services.storedSettings,
                                                 static_cast<TrackingSessionPublisher&>(*this))) {
    startTelemetryTimer();
    setupAppActivationObserver();
    services.updates.startAutomaticUpdateChecks();
}

AppLifecycleManager::~AppLifecycleManager() {
    // The session goes first: its workers may still post to this object until it is gone.
    session_.reset();
}

// Published properties ------------------------------------------------------------------------

template <typename Value>
void AppLifecycleManager::assign(Value& field, Value value, void (AppLifecycleManager::*changed)()) {
    if (field == value) return;
    field = std::move(value);
    emit(this->*changed)();
}

void AppLifecycleManager::setAccessibilityBannerDismissed(bool dismissed) {
    assign(isAccessibilityBannerDismissed_, dismissed, &AppLifecycleManager::isAccessibilityBannerDismissedChanged);
}

void AppLifecycleManager::setCalibrating(bool calibrating) {
    assign(isCalibrating_, calibrating, &AppLifecycleManager::isCalibratingChanged);
}

void AppLifecycleManager::setShowFloatingAppSwitcher(bool show) {
    assign(showFloatingAppSwitcher_, show, &AppLifecycleManager::showFloatingAppSwitcherChanged);
}

void AppLifecycleManager::setOnboardingPresented(bool presented) {
    assign(isOnboardingPresented_, presented, &AppLifecycleManager::isOnboardingPresentedChanged);
}

void AppLifecycleManager::setSelectedNav(NavigationSection section) {
    assign(selectedNav_, section, &AppLifecycleManager::selectedNavChanged);
}

void AppLifecycleManager::setPracticeClickCount(int count) {
    assign(practiceClickCount_, count, &AppLifecycleManager::practiceClickCountChanged);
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

// The session's publisher ------------------------------------------------------------------------

void AppLifecycleManager::post(std::function<void()> task) {
    // The task waits in this object's own inbox, and one queued call per task takes the oldest
    // on the main thread: the hand-over between the threads is a mutex that thread checkers
    // follow, where Qt's event queue is hidden from them. Tasks still waiting are dropped with
    // this object.
    postedTasks_.push(std::move(task));
    QMetaObject::invokeMethod(this, "runPostedTask", Qt::QueuedConnection);
}

void AppLifecycleManager::runPostedTask() { postedTasks_.runOldest(); }

void AppLifecycleManager::published(SessionValue value) {
    switch (value) {
        case SessionValue::settings: emit settingsChanged(); break;
        case SessionValue::trackingState: emit trackingStateChanged(); break;
        case SessionValue::currentFPS: emit currentFPSChanged(); break;
        case SessionValue::currentInferenceMs: emit currentInferenceMsChanged(); break;
        case SessionValue::primaryHand: emit primaryHandChanged(); break;
        case SessionValue::activeGesture: emit activeGestureChanged(); break;
        case SessionValue::isCameraAuthorized: emit isCameraAuthorizedChanged(); break;
        case SessionValue::isAccessibilityTrusted: emit isAccessibilityTrustedChanged(); break;
    }
}

void AppLifecycleManager::toggleAppSwitcher() { setShowFloatingAppSwitcher(!showFloatingAppSwitcher_); }

// Telemetry and activation -----------------------------------------------------------------------

void AppLifecycleManager::startTelemetryTimer() {
    auto* timer = new QTimer(this);
    timer->setInterval(kTelemetryIntervalMs);
    connect(timer, &QTimer::timeout, this, [this] { session_->telemetryTick(); });
    timer->start();
}

void AppLifecycleManager::setupAppActivationObserver() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) QTimer::singleShot(0, this, &AppLifecycleManager::refreshPermissions);
    });
}

// Tests --------------------------------------------------------------------------------------------

void AppLifecycleManager::waitForBackgroundWorkForTesting() {
    session_->waitForBackgroundWork();
    QCoreApplication::sendPostedEvents(this);
}

}  // namespace vanto
