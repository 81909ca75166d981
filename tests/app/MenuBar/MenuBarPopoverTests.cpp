#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "Features/Common/Color.h"
#include "Features/Common/ToggleSwitch.h"
#include "Features/Settings/Components/CustomSliderBar.h"
#include "MenuBar/MenuBarController.h"
#include "MenuBar/MenuBarPopoverView.h"
#include "app/ShellTestSupport.h"

namespace vanto {
namespace {

class MenuBarPopoverTests : public ::testing::Test, protected testing::ShellFixture {
protected:
    MenuBarPopoverView& popover() {
        if (!view_) {
            view_ = std::make_unique<MenuBarPopoverView>(
                appState(), [this] { ++dashboardCalls_; }, [this] { ++calibrationCalls_; });
            view_->adjustSize();
        }
        return *view_;
    }
    std::unique_ptr<MenuBarPopoverView> view_;
    int dashboardCalls_ = 0;
    int calibrationCalls_ = 0;
};

TEST_F(MenuBarPopoverTests, TrackingOffShowsADarkStartButtonAndNoPauseRow) {
    MenuBarPopoverView& view = popover();
    testing::renderWidget(view, "menubar/popover-tracking-off");
    EXPECT_EQ(view.width(), 280);
    EXPECT_FALSE(view.trackingSwitch()->isOn());
    EXPECT_EQ(view.startStopButton()->text(), "Start Gesture Tracking");
    EXPECT_TRUE(view.startStopButton()->styleSheet().contains("background: #171717"));
    EXPECT_TRUE(view.startStopButton()->styleSheet().contains("color: #ffffff"));
    EXPECT_TRUE(view.pauseButton()->isHidden());
    EXPECT_FALSE(view.calibrateButton()->isHidden());
    EXPECT_EQ(view.dashboardButton()->text(), "Open Dashboard");
    EXPECT_EQ(view.rateValue()->text(), "0 FPS");
    EXPECT_EQ(view.sensitivityValue()->text(), "1.15x");
    EXPECT_EQ(view.statusValue()->text(), "Camera Ready");
}

TEST_F(MenuBarPopoverTests, SwitchButtonAndPauseRowActThroughTheStateObject) {
    MenuBarPopoverView& view = popover();
    view.trackingSwitch()->click();
    EXPECT_TRUE(appState().settings().isTrackingEnabled);
    EXPECT_TRUE(savedSettings().isTrackingEnabled);
    EXPECT_EQ(view.startStopButton()->text(), "Stop Gesture Tracking");
    EXPECT_TRUE(view.startStopButton()->styleSheet().contains("background: #fafafa"));
    EXPECT_FALSE(view.pauseButton()->isHidden());
    EXPECT_EQ(view.pauseButton()->text(), "Emergency Pause");

    view.pauseButton()->click();
    EXPECT_TRUE(appState().settings().isPaused);
    EXPECT_EQ(view.pauseButton()->text(), "Resume Tracking");
    EXPECT_EQ(view.statusValue()->text(), "Paused");
    EXPECT_TRUE(view.statusValue()->styleSheet().contains(Color::trackingState(TrackingState::paused).name()));
    QCoreApplication::processEvents();
    EXPECT_GE(view.height(), view.sizeHint().height());
    testing::renderWidget(view, "menubar/popover-paused");

    view.startStopButton()->click();
    EXPECT_FALSE(appState().settings().isTrackingEnabled);
    EXPECT_TRUE(view.pauseButton()->isHidden());
    appState().waitForBackgroundWorkForTesting();
}

TEST_F(MenuBarPopoverTests, SensitivitySliderSavesEveryStepAndShowsTwoDecimals) {
    MenuBarPopoverView& view = popover();
    CustomSliderBar& slider = *view.sensitivitySlider();
    const double width = slider.width();
    testing::sendMouse(slider, QEvent::MouseButtonPress, {width, 11});
    EXPECT_DOUBLE_EQ(appState().settings().cursorSensitivity, 4.0);
    EXPECT_DOUBLE_EQ(savedSettings().cursorSensitivity, 4.0);
    testing::sendMouse(slider, QEvent::MouseMove, {0, 11});
    EXPECT_DOUBLE_EQ(appState().settings().cursorSensitivity, 0.2);
    EXPECT_DOUBLE_EQ(savedSettings().cursorSensitivity, 0.2);
    EXPECT_EQ(view.sensitivityValue()->text(), "0.20x");
}

TEST_F(MenuBarPopoverTests, TrayPopoverTogglesAndItsNavigationButtonsCloseItFirst) {
    MenuBarController controller;
    std::vector<std::string> calls;
    controller.setupStatusItem(
        appState(), [&] { calls.push_back(controller.popover()->isVisible() ? "dashboard-open" : "dashboard"); },
        [&] { calls.push_back(controller.popover()->isVisible() ? "calibration-open" : "calibration"); });
    ASSERT_NE(controller.popover(), nullptr);
    EXPECT_FALSE(controller.popover()->isVisible());
    controller.togglePopover();
    EXPECT_TRUE(controller.popover()->isVisible());
    testing::renderWidget(*controller.popover(), "menubar/popover-window");
    controller.togglePopover();
    EXPECT_FALSE(controller.popover()->isVisible());

    controller.togglePopover();
    controller.popoverView()->dashboardButton()->click();
    EXPECT_FALSE(controller.popover()->isVisible());
    controller.togglePopover();
    controller.popoverView()->calibrateButton()->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"dashboard", "calibration"}));

    // The sensitivity slider acts without closing the popover.
    controller.togglePopover();
    testing::sendMouse(*controller.popoverView()->sensitivitySlider(), QEvent::MouseButtonPress, {10, 11});
    EXPECT_TRUE(controller.popover()->isVisible());
    controller.togglePopover();
}

}  // namespace
}  // namespace vanto
