/*
 * Tests of the tray popover: its tracking switch, start/stop button, pause row and sensitivity
 * slider act on the shared app state and its saved settings, and its labels and styles follow that
 * state. A controller owns the popover window, opens and closes it with togglePopover, and hides
 * it before either navigation callback runs. Further tests check the popover's size after tracking
 * changes while it is hidden, and how the glyph tint is chosen from panel and desktop colours.
 * Several tests wait for the state's background work before they end.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "Features/Common/Color.h"
#include "Features/Common/SymbolIcon.h"
#include "Features/Common/ToggleSwitch.h"
#include "Features/Common/CustomSliderBar.h"
#include "MenuBar/MenuBarController.h"
#include "MenuBar/MenuBarPopoverView.h"
#include "app/ShellTestSupport.h"

namespace vanto {
namespace {

// Supplies one popover view per test, built on first use, whose two callbacks only count their
// calls.
class MenuBarPopoverTests : public ::testing::Test, protected testing::ShellFixture {
protected:
    // adjustSize on first build gives the view its size-hint geometry, which the tests then read
    // directly, such as the 280-pixel width.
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

// With tracking off, the start button is dark with white text, the pause row is hidden and the
// readouts show the idle values.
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

// Each click goes through the app state, so both the live settings and the saved copy must change,
// and the view must relabel itself from them.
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
    // Lets posted layout requests run before the height is compared with the size hint, since the
    // pause row and status text have just changed.
    QCoreApplication::processEvents();
    EXPECT_GE(view.height(), view.sizeHint().height());
    testing::renderWidget(view, "menubar/popover-paused");

    view.startStopButton()->click();
    EXPECT_FALSE(appState().settings().isTrackingEnabled);
    EXPECT_TRUE(view.pauseButton()->isHidden());
    // Lets the state finish its background work so the test does not end while that work is still
    // running.
    appState().waitForBackgroundWorkForTesting();
}

// Pressing at the right edge sets the maximum, 4.0, and moving to x = 0 sets the minimum, 0.2;
// each value is saved while the mouse moves, not only on release.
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

// Each callback records "-open" if the popover is still visible when it runs, so the expected list
// without "-open" shows that both buttons hide the popover first.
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
    // A slider press is not a navigation action, so the popover must stay visible afterwards.
    testing::sendMouse(*controller.popoverView()->sensitivitySlider(), QEvent::MouseButtonPress, {10, 11});
    EXPECT_TRUE(controller.popover()->isVisible());
    controller.togglePopover();
}

/// Tracking switched on or off elsewhere while the popover is closed (the dashboard, the
/// walkthrough), before or after it was first opened: the popover opens at the size its rows need,
/// the one a popover made afresh opens at, with each action row whole and below the one before.
TEST_F(MenuBarPopoverTests, ThePopoverOpensAtItsContentsSizeAfterTrackingChangedWhileClosed) {
    // trackingBefore is the tracking state before the toggle made while the popover is closed;
    // openedBefore says whether the popover was shown and hidden once before that toggle.
    struct Case {
        bool trackingBefore;
        bool openedBefore;
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(::testing::Message() << "tracking before " << c.trackingBefore << ", opened before "
                                          << c.openedBefore);
        // The app state carries over between iterations and each iteration toggles it once, so
        // tracking is brought to this case's starting value first.
        if (appState().settings().isTrackingEnabled != c.trackingBefore) appState().toggleTracking();
        MenuBarController controller;
        controller.setupStatusItem(appState(), {}, {});
        QWidget& popup = *controller.popover();
        if (c.openedBefore) {
            controller.togglePopover();
            controller.togglePopover();
        }
        appState().toggleTracking();
        ASSERT_FALSE(popup.isVisible());

        controller.togglePopover();
        ASSERT_TRUE(popup.isVisible());
        const QSize opened = popup.size();
        MenuBarPopoverView& view = *controller.popoverView();
        // After the toggle, tracking equals !trackingBefore, and the pause row shows only while
        // tracking is on.
        EXPECT_EQ(view.pauseButton()->isVisible(), !c.trackingBefore);
        EXPECT_EQ(opened.height(), popup.sizeHint().height());
        // Starting at -1 lets the first visible row pass even with its top at 0.
        int previousBottom = -1;
        for (QPushButton* row : {view.pauseButton(), view.calibrateButton(), view.dashboardButton()}) {
            // The hidden pause row takes no space, so it is left out of the ordering check.
            if (!row->isVisible()) continue;
            EXPECT_GE(row->height(), row->sizeHint().height()) << row->text().toStdString();
            EXPECT_GT(row->geometry().top(), previousBottom) << row->text().toStdString();
            previousBottom = row->geometry().bottom();
        }
        testing::renderWidget(popup, std::string("menubar/popover-after-switching-") +
                                         (c.trackingBefore ? "off" : "on") + (c.openedBefore ? "-reopened" : ""));
        controller.togglePopover();

        // The size of a popover made afresh in that state, and of this one opened again.
        MenuBarController fresh;
        fresh.setupStatusItem(appState(), {}, {});
        fresh.togglePopover();
        EXPECT_EQ(fresh.popover()->size(), opened);
        fresh.togglePopover();
        controller.togglePopover();
        EXPECT_EQ(popup.size(), opened);
        controller.togglePopover();
        appState().waitForBackgroundWorkForTesting();
    }
}

/// The tray glyph as it shows on a panel strip of `panel`.
QImage trayOnPanel(const QIcon& icon, const QColor& panel) {
    // 22-pixel glyph centred on a 64 by 32 strip: (64 − 22) / 2 = 21 across and (32 − 22) / 2 = 5
    // down.
    QImage strip(64, 32, QImage::Format_ARGB32_Premultiplied);
    strip.fill(panel);
    QPainter painter(&strip);
    icon.paint(&painter, QRect(21, 5, 22, 22));
    return strip;
}

TEST_F(MenuBarPopoverTests, TheTrayGlyphFollowsThePanelsColours) {
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    const QColor orange(0xF5, 0x79, 0x00);
    struct Case {
        const char* name;
        PanelColours panel;
        QPalette desktop;
        QColor tint;
    };
    // A panel foreground is used as the tint as given. Otherwise the panel background chooses a
    // light or dark glyph, with mid grey (0x77) getting a light one and 0xA0 a dark one. Only with
    // no panel colours does the desktop Window colour decide. In the panel cases the desktop
    // palette points the other way, showing that the panel wins.
    const Case cases[] = {
        {"the tray's own foreground", {orange, QColor(Qt::white)}, light, orange},
        {"a dark tray", {std::nullopt, QColor(0x30, 0x30, 0x30)}, light, TrayIconTint::lightGlyph()},
        {"a light tray", {std::nullopt, QColor(0xF6, 0xF5, 0xF4)}, dark, TrayIconTint::darkGlyph()},
        {"a mid-grey tray", {std::nullopt, QColor(0x77, 0x77, 0x77)}, light, TrayIconTint::lightGlyph()},
        {"a light grey tray", {std::nullopt, QColor(0xA0, 0xA0, 0xA0)}, dark, TrayIconTint::darkGlyph()},
        {"a saturated blue tray", {std::nullopt, QColor(0x1C, 0x3F, 0xAA)}, light, TrayIconTint::lightGlyph()},
        {"no tray, a dark desktop", {}, dark, TrayIconTint::lightGlyph()},
        {"no tray, a light desktop", {}, light, TrayIconTint::darkGlyph()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrayIconTint::choose(c.panel, c.desktop), c.tint) << c.name;
    }
    // Pictures of the glyph on a dark and on a light panel.
    for (const QColor& panel : {QColor(0x30, 0x30, 0x30), QColor(0xF6, 0xF5, 0xF4)}) {
        // The light desktop palette is passed, so only the panel background decides the tint here.
        const QColor tint = TrayIconTint::choose({std::nullopt, panel}, light);
        testing::saveScreenshot(trayOnPanel(SymbolIcon::icon(MenuBarController::kIconSymbol, tint, 22), panel),
                                "menubar/tray-icon on " + panel.name().toStdString());
    }
}

TEST_F(MenuBarPopoverTests, TheTrayItemIsDrawnForTheDesktopPaletteWithoutATray) {
    // Keeps the application palette so it can be restored, because setPalette changes it for every
    // later test.
    const QPalette before = QGuiApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    MenuBarController controller;
    controller.setupStatusItem(appState(), {}, {});
    // With no tray colours, the default palette gives the dark glyph.
    EXPECT_EQ(controller.iconTint(), TrayIconTint::darkGlyph());
    QGuiApplication::setPalette(dark);  // a theme change redraws the glyph
    EXPECT_EQ(controller.iconTint(), TrayIconTint::lightGlyph());
    // Restoring the palette must turn the tint back, which shows the controller follows every
    // palette change and not only the first.
    QGuiApplication::setPalette(before);
    EXPECT_EQ(controller.iconTint(), TrayIconTint::darkGlyph());
}

}  // namespace
}  // namespace vanto
