#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "App/NavigationSection.h"
#include "Configuration/VantoSettings.h"
#include "Gestures/GestureDefinitions.h"
#include "Pipeline/TrackingSession.h"
#include "Utilities/TaskInbox.h"
#include "Vision/HandLandmark.h"
#include "Vision/HandPoseResult.h"

namespace vanto {

struct CoordinatorServices;

/// The central state object of the application: one per process (`shared()`), living on the
/// main thread. It publishes, as Qt properties with change signals, the state of its tracking
/// session (the user's settings, tracking state, frame rate, inference time, tracked hand,
/// gesture, permissions; see `TrackingSession`, which owns them and all the session's decisions)
/// together with the main window's navigation and sheet flags, and runs the session's telemetry
/// tick and the permission refresh on activation.
///
/// Every published property has a change signal, emitted on the main thread after the value
/// changed. All properties and operations belong to the main thread; camera frames and engine
/// callbacks reach the object only through tasks posted to it.
class AppLifecycleManager final : public QObject, private TrackingSessionPublisher {
    Q_OBJECT
    Q_PROPERTY(vanto::VantoSettings settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(vanto::TrackingState trackingState READ trackingState NOTIFY trackingStateChanged)
    Q_PROPERTY(double currentFPS READ currentFPS NOTIFY currentFPSChanged)
    Q_PROPERTY(double currentInferenceMs READ currentInferenceMs NOTIFY currentInferenceMsChanged)
    Q_PROPERTY(std::optional<vanto::HandSkeleton> primaryHand READ primaryHand NOTIFY primaryHandChanged)
    Q_PROPERTY(vanto::RecognizedGestureState activeGesture READ activeGesture NOTIFY activeGestureChanged)
    Q_PROPERTY(bool isCameraAuthorized READ isCameraAuthorized WRITE setCameraAuthorized NOTIFY
                   isCameraAuthorizedChanged)
    Q_PROPERTY(bool isAccessibilityTrusted READ isAccessibilityTrusted NOTIFY isAccessibilityTrustedChanged)
    Q_PROPERTY(bool isAccessibilityBannerDismissed READ isAccessibilityBannerDismissed WRITE
                   setAccessibilityBannerDismissed NOTIFY isAccessibilityBannerDismissedChanged)
    Q_PROPERTY(bool isCalibrating READ isCalibrating WRITE setCalibrating NOTIFY isCalibratingChanged)
    Q_PROPERTY(bool showFloatingAppSwitcher READ showFloatingAppSwitcher WRITE setShowFloatingAppSwitcher NOTIFY
                   showFloatingAppSwitcherChanged)
    Q_PROPERTY(bool isOnboardingPresented READ isOnboardingPresented WRITE setOnboardingPresented NOTIFY
                   isOnboardingPresentedChanged)
    Q_PROPERTY(vanto::NavigationSection selectedNav READ selectedNav WRITE setSelectedNav NOTIFY selectedNavChanged)
    Q_PROPERTY(int practiceClickCount READ practiceClickCount WRITE setPracticeClickCount NOTIFY
                   practiceClickCountChanged)

public:
    /// Milliseconds between two telemetry ticks.
    static constexpr int kTelemetryIntervalMs = 500;

    /// The process's coordinator, created on the main thread at first use, wired to the
    /// engine's shared services. Needs a QApplication.
    static AppLifecycleManager& shared();

    /// A coordinator over the given services (tests); `shared()` uses the live ones.
    explicit AppLifecycleManager(CoordinatorServices services, QObject* parent = nullptr);
    ~AppLifecycleManager() override;

    // Published properties ------------------------------------------------------------------

    /// The whole user configuration. Every write (whole value or one field through
    /// `editSettings`) reaches the engine's copy before it returns; nothing is saved here:
    /// writers that want the change kept call `save()` on the value themselves.
    const VantoSettings& settings() const { return session_->settings(); }
    void setSettings(const VantoSettings& settings) { session_->setSettings(settings); }
    /// Changes the settings in place: `edit(VantoSettings&)` runs on a copy that is then set.
    template <typename Edit>
    void editSettings(Edit&& edit) {
        VantoSettings next = settings();
        edit(next);
        setSettings(next);
    }

    TrackingState trackingState() const { return session_->trackingState(); }
    double currentFPS() const { return session_->currentFPS(); }
    double currentInferenceMs() const { return session_->currentInferenceMs(); }
    const std::optional<HandSkeleton>& primaryHand() const { return session_->primaryHand(); }
    const RecognizedGestureState& activeGesture() const { return session_->activeGesture(); }

    bool isCameraAuthorized() const { return session_->isCameraAuthorized(); }
    /// The onboarding walkthrough stores the answer of its own camera request here.
    void setCameraAuthorized(bool authorized) { session_->setCameraAuthorized(authorized); }
    bool isAccessibilityTrusted() const { return session_->isAccessibilityTrusted(); }

    bool isAccessibilityBannerDismissed() const { return isAccessibilityBannerDismissed_; }
    void setAccessibilityBannerDismissed(bool dismissed);
    bool isCalibrating() const { return isCalibrating_; }
    void setCalibrating(bool calibrating);
    bool showFloatingAppSwitcher() const { return showFloatingAppSwitcher_; }
    void setShowFloatingAppSwitcher(bool show);
    bool isOnboardingPresented() const { return isOnboardingPresented_; }
    void setOnboardingPresented(bool presented);
    NavigationSection selectedNav() const { return selectedNav_; }
    void setSelectedNav(NavigationSection section);
    int practiceClickCount() const { return practiceClickCount_; }
    void setPracticeClickCount(int count);

    // Main window ----------------------------------------------------------------------------

    /// The main window, held weakly; reported by the shell when it builds the window.
    QWidget* mainWindow() const { return mainWindow_; }
    void setMainWindow(QWidget* window);

    // Operations (main thread) -----------------------------------------------------------------

    /// Brings the main window forward on the overview section.
    Q_INVOKABLE void openDashboard();
    /// `openDashboard()`, then presents the calibration sheet.
    Q_INVOKABLE void openCalibration();

    // The tracking session's operations (see `TrackingSession`).
    /// Flips and saves the pause; pausing releases held buttons, hides the pointer panel and
    /// publishes the paused state. The camera keeps running.
    Q_INVOKABLE void togglePause() { session_->togglePause(); }
    /// Flips and saves the tracking switch, then starts or stops the tracking session.
    Q_INVOKABLE void toggleTracking() { session_->toggleTracking(); }
    /// Re-reads both permissions and starts the session when they, the settings and the
    /// capture state allow it.
    Q_INVOKABLE void refreshPermissions() { session_->refreshPermissions(); }
    /// Keeps the desktop awake and starts capture from a worker; the outcome is published later.
    Q_INVOKABLE void startTrackingSession() { session_->start(); }
    /// Stops capture, releases held buttons, hides the pointer panel and publishes `ready`.
    Q_INVOKABLE void stopTrackingSession() { session_->stop(); }

    /// For quitting (Quit command, SIGTERM, session logout): stops capture, waits a bounded
    /// time for the frame in flight and halts the engine behind it, releases held buttons and
    /// ends the idle inhibition. Safe to call more than once.
    void prepareForTermination() { session_->prepareForTermination(); }

    // For tests ----------------------------------------------------------------------------------

    /// Waits until no capture start is in flight and the engine's halt queue is empty, then runs
    /// the main thread's posted tasks.
    void waitForBackgroundWorkForTesting();
    /// The engine's copy of the settings, as the camera thread sees it.
    VantoSettings engineSettingsForTesting() const { return session_->engineSettings(); }
    /// Publishes a processed frame's hand, tracking state and gesture as the frame path does.
    void publishFrameForTesting(const HandPoseResult& result, const RecognizedGestureState& state = {}) {
        session_->publishFrameForTesting(result, state);
    }

signals:
    void settingsChanged();
    void trackingStateChanged();
    void currentFPSChanged();
    void currentInferenceMsChanged();
    void primaryHandChanged();
    void activeGestureChanged();
    void isCameraAuthorizedChanged();
    void isAccessibilityTrustedChanged();
    void isAccessibilityBannerDismissedChanged();
    void isCalibratingChanged();
    void showFloatingAppSwitcherChanged();
    void isOnboardingPresentedChanged();
    void selectedNavChanged();
    void practiceClickCountChanged();

private:
    /// Stores `value` in `field` and emits `changed` when they differ.
    template <typename Value>
    void assign(Value& field, Value value, void (AppLifecycleManager::*changed)());

    // The session's way to the main thread and its published values.
    void post(std::function<void()> task) override;
    void published(SessionValue value) override;
    void toggleAppSwitcher() override;
    /// Runs the oldest posted task (one queued call per task).
    Q_INVOKABLE void runPostedTask();

    void startTelemetryTimer();
    void setupAppActivationObserver();

    // Published values of the window.
    bool isAccessibilityBannerDismissed_ = false;
    bool isCalibrating_ = false;
    bool showFloatingAppSwitcher_ = false;
    bool isOnboardingPresented_ = false;
    NavigationSection selectedNav_ = NavigationSection::dashboard;
    int practiceClickCount_ = 0;

    QPointer<QWidget> mainWindow_;
    // Tasks posted from other threads wait here until the main thread takes them.
    TaskInbox postedTasks_;
    std::unique_ptr<TrackingSession> session_;
};

}  // namespace vanto
