#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "App/NavigationSection.h"
#include "Configuration/VantoSettings.h"
#include "Gestures/GestureDefinitions.h"
#include "Vision/HandLandmark.h"
#include "Vision/HandPoseResult.h"

class QTimer;

namespace vanto {

struct CoordinatorServices;
class FramePipeline;
class SerialQueue;

/// The central state object of the application: one per process (`shared()`), living on the
/// main thread. It holds the user's settings as the value every screen edits, keeps the
/// engine's lock-guarded copy of them up to date, runs the tracking session and publishes the
/// pipeline's state (tracking state, frame rate, inference time, tracked hand, gesture,
/// permissions) together with the main window's navigation and sheet flags.
///
/// Every published property has a change signal, emitted on the main thread after the value
/// changed. All properties and operations belong to the main thread; camera frames and engine
/// callbacks reach the object only through tasks posted to it.
class AppLifecycleManager final : public QObject {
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
    /// Seconds between two telemetry ticks.
    static constexpr int kTelemetryIntervalMs = 500;
    /// Reason given to the desktop for keeping the session awake while tracking.
    static constexpr const char* kTrackingActivityReason = "Vanto Real-time Gesture Tracking";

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
    const VantoSettings& settings() const { return settings_; }
    void setSettings(const VantoSettings& settings);
    /// Changes the settings in place: `edit(VantoSettings&)` runs on a copy that is then set.
    template <typename Edit>
    void editSettings(Edit&& edit) {
        VantoSettings next = settings_;
        edit(next);
        setSettings(next);
    }

    TrackingState trackingState() const { return trackingState_; }
    double currentFPS() const { return currentFPS_; }
    double currentInferenceMs() const { return currentInferenceMs_; }
    const std::optional<HandSkeleton>& primaryHand() const { return primaryHand_; }
    const RecognizedGestureState& activeGesture() const { return activeGesture_; }

    bool isCameraAuthorized() const { return isCameraAuthorized_; }
    /// The onboarding walkthrough stores the answer of its own camera request here.
    void setCameraAuthorized(bool authorized);
    bool isAccessibilityTrusted() const { return isAccessibilityTrusted_; }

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
    /// Flips and saves the pause; pausing releases held buttons, hides the pointer panel and
    /// publishes the paused state. The camera keeps running.
    Q_INVOKABLE void togglePause();
    /// Flips and saves the tracking switch, then starts or stops the tracking session.
    Q_INVOKABLE void toggleTracking();
    /// Re-reads both permissions and starts the session when they, the settings and the
    /// capture state allow it.
    Q_INVOKABLE void refreshPermissions();
    /// Keeps the desktop awake and starts capture from a worker; the outcome is published later.
    Q_INVOKABLE void startTrackingSession();
    /// Stops capture, releases held buttons, hides the pointer panel and publishes `ready`.
    Q_INVOKABLE void stopTrackingSession();

    /// For quitting (Quit command, SIGTERM, session logout): stops capture, waits a bounded
    /// time for the frame in flight and halts the engine behind it, releases held buttons and
    /// ends the idle inhibition. Safe to call more than once.
    void prepareForTermination();

    // For tests ----------------------------------------------------------------------------------

    /// True while a start of capture is under way on its worker.
    bool isStartPending() const { return pendingStarts_ > 0; }
    /// Waits until no capture start is in flight and the engine's halt queue is empty, then runs
    /// the main thread's posted tasks.
    void waitForBackgroundWorkForTesting();
    /// The engine's copy of the settings, as the camera thread sees it.
    VantoSettings engineSettingsForTesting() const;
    /// Publishes a processed frame's hand, tracking state and gesture as the frame path does.
    void publishFrameForTesting(const HandPoseResult& result, const RecognizedGestureState& state = {});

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
    struct Bridge;

    void setTrackingState(TrackingState state);
    void setPrimaryHand(std::optional<HandSkeleton> hand);
    void setActiveGesture(RecognizedGestureState state);
    void setAccessibilityTrusted(bool trusted);
    void setCurrentFPS(double fps);
    void setCurrentInferenceMs(double ms);

    void setupSystemActionBindings();
    void setupCameraPipeline();
    void startTelemetryTimer();
    void setupAppActivationObserver();
    void telemetryTick();
    void applyStartPermissions(std::uint64_t generation, bool accessGranted, bool accessibilityTrusted);
    void finishStart(std::uint64_t generation, bool accessGranted, bool captureStarted);
    void publishFrame(std::uint64_t generation, const HandPoseResult& result, const RecognizedGestureState& state);
    void applyCursorUpdate(std::uint64_t generation, ScreenPoint point, const RecognizedGestureState& state,
                           const VantoSettings& snapshot);
    void haltEngineBehindFrames();

    // Published values.
    VantoSettings settings_;
    TrackingState trackingState_ = TrackingState::ready;
    double currentFPS_ = 0;
    double currentInferenceMs_ = 0;
    std::optional<HandSkeleton> primaryHand_;
    RecognizedGestureState activeGesture_;
    bool isCameraAuthorized_ = false;
    bool isAccessibilityTrusted_ = false;
    bool isAccessibilityBannerDismissed_ = false;
    bool isCalibrating_ = false;
    bool showFloatingAppSwitcher_ = false;
    bool isOnboardingPresented_ = false;
    NavigationSection selectedNav_ = NavigationSection::dashboard;
    int practiceClickCount_ = 0;

    QPointer<QWidget> mainWindow_;
    std::unique_ptr<CoordinatorServices> services_;
    std::shared_ptr<FramePipeline> pipeline_;
    std::shared_ptr<Bridge> bridge_;
    /// Runs the capture starts, which wait for the permission answer and the camera.
    std::unique_ptr<SerialQueue> startQueue_;
    /// Runs the halt that follows a stop, behind any frame still being processed.
    std::unique_ptr<SerialQueue> haltQueue_;
    QTimer* telemetryTimer_ = nullptr;
    bool holdsTrackingActivity_ = false;
    /// Bumped by every stop: a start that finishes in another generation changes nothing.
    std::uint64_t sessionGeneration_ = 0;
    int pendingStarts_ = 0;
};

}  // namespace vanto
