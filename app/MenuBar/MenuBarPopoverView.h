#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include <QPointer>
#include <QWidget>

#include "Vision/HandPoseResult.h"

class QLabel;
class QPushButton;

namespace vanto {

class AppLifecycleManager;
class CustomSliderBar;
class ToggleSwitch;

/// The tray popover's quick control panel, 280 pixels wide: tracking switch and Start/Stop,
/// status and frame rate, cursor sensitivity, pause, calibration, dashboard and quit. It keeps
/// no state: it redraws from the state object and acts through its operations.
class MenuBarPopoverView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthPixels = 280;

    MenuBarPopoverView(AppLifecycleManager& appState, std::function<void()> onOpenDashboard,
                       std::function<void()> onOpenCalibration, QWidget* parent = nullptr);

    // The controls, for tests.
    ToggleSwitch* trackingSwitch() const { return trackingSwitch_; }
    QPushButton* startStopButton() const { return startStopButton_; }
    QLabel* statusValue() const { return statusValue_; }
    QLabel* rateValue() const { return rateValue_; }
    QLabel* sensitivityValue() const { return sensitivityValue_; }
    CustomSliderBar* sensitivitySlider() const { return slider_; }
    QPushButton* pauseButton() const { return pauseButton_; }
    QPushButton* calibrateButton() const { return calibrateButton_; }
    QPushButton* dashboardButton() const { return dashboardButton_; }
    QPushButton* quitButton() const { return quitButton_; }

    /// Redraws every part from the state object.
    void refresh();
    /// Gives the window that holds the panel the size its content needs now, shown or hidden.
    void fitWindow();

private:
    QWidget* headerRow();
    QWidget* statusSection();
    QWidget* sensitivitySection();
    QWidget* actionButtons();
    QWidget* footerControls();
    QPushButton* menuButton(const QString& title, std::string_view icon, std::function<void()> action);
    void quit();

    QPointer<AppLifecycleManager> appState_;
    std::function<void()> onOpenDashboard_;
    std::function<void()> onOpenCalibration_;
    ToggleSwitch* trackingSwitch_ = nullptr;
    QPushButton* startStopButton_ = nullptr;
    QLabel* statusValue_ = nullptr;
    QLabel* rateValue_ = nullptr;
    QLabel* sensitivityValue_ = nullptr;
    CustomSliderBar* slider_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* calibrateButton_ = nullptr;
    QPushButton* dashboardButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
    // What the buttons and the status line show: their style sheets and icons are set again only
    // when it changes, not on every telemetry tick.
    std::optional<bool> shownTracking_;
    std::optional<bool> shownPaused_;
    std::optional<TrackingState> shownState_;
};

}  // namespace vanto
