/*
 * Checks DashboardView over the scripted state object of DashboardFixture. Each test drives that
 * state through publishFrame, setPermissions, editSettings or the fake services' update status,
 * then reads the view back through its accessors and compares text, colours, visibility and
 * positions. The dashboard is built on the first dashboard() call, so anything set before that
 * call shapes its first look. page() lays out the scrolling content at full height before
 * positions are compared, and renderPage writes a screenshot of it. The last tests build a whole
 * RootView to check navigation, the calibration sheet and the layout at the smallest window.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QScrollArea>

#include "App/RootView.h"
#include "Features/Common/CardSurface.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/TitleStack.h"
#include "Features/Common/ToggleSwitch.h"
#include "Features/Dashboard/DashboardLiveCameraCard.h"
#include "Features/Dashboard/DashboardQuickActionsCard.h"
#include "app/Features/Dashboard/DashboardTestSupport.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

using testing::findButton;
using testing::topIn;
namespace status = update_status;

// Gtest's Test supplies the test lifecycle and DashboardFixture supplies the scripted state, fake
// services and the lazily built view, so each test gets a fresh dashboard.
class DashboardViewTests : public ::testing::Test, protected testing::DashboardFixture {};

// Walks every TrackingState in turn and checks the pill's title and dot colour after each publish.
TEST_F(DashboardViewTests, StatusPillNamesEveryTrackingStateInItsColour) {
    struct Case {
        TrackingState state;
        const char* title;
        QColor dot;
    };
    const QColor grey = Color::hex("777777");
    // Several states share the neutral grey dot; red marks a missing permission or an error, green
    // only tracking, and orange only the pause.
    const Case cases[] = {
        {TrackingState::unavailable, "Camera Unavailable", grey},
        {TrackingState::permissionRequired, "Camera Permission Required", Color::systemRed()},
        {TrackingState::accessibilityRequired, "Accessibility Permission Required", Color::systemRed()},
        {TrackingState::ready, "Camera Ready", grey},
        {TrackingState::noHandDetected, "Looking for Hand", grey},
        {TrackingState::tracking, "Tracking Active", Color::systemGreen()},
        {TrackingState::trackingUnstable, "Tracking Unstable", grey},
        {TrackingState::paused, "Paused", Color::systemOrange()},
        {TrackingState::error, "Capture Error", Color::systemRed()},
    };
    DashboardView& view = dashboard();
    // With nothing published yet, the scripted state starts in the ready state.
    EXPECT_EQ(view.statusPill()->text(), "Camera Ready");
    for (const Case& c : cases) {
        // Publishing with no hand changes only the tracking state, so the pill reacts to the state
        // alone.
        publishFrame(std::nullopt, c.state);
        EXPECT_EQ(view.statusPill()->text(), c.title);
        // Stops the case here rather than dereferencing an empty optional on the next line.
        ASSERT_TRUE(view.statusPill()->look().dot.has_value());
        EXPECT_EQ(*view.statusPill()->look().dot, c.dot) << c.title;
    }
}

// With tracking on, the hero card's line follows the tracking state: a capture failure, a
// missing permission or the pause never sits beside "Controlling system cursor".
TEST_F(DashboardViewTests, HeroCardLineAgreesWithTheStatusPill) {
    struct Case {
        TrackingState state;
        const char* line;
    };
    // "Tracking on" appears where the camera is not delivering (no camera, no access yet, capture
    // failure), and "Camera active" where it runs; accessibility and pause change only the cursor
    // half of the line.
    const Case cases[] = {
        {TrackingState::unavailable, "Tracking on \u2022 No camera available"},
        {TrackingState::permissionRequired, "Tracking on \u2022 Waiting for camera access"},
        {TrackingState::accessibilityRequired, "Camera active \u2022 Cursor control not permitted"},
        {TrackingState::ready, "Camera active \u2022 Controlling system cursor"},
        {TrackingState::noHandDetected, "Camera active \u2022 Controlling system cursor"},
        {TrackingState::tracking, "Camera active \u2022 Controlling system cursor"},
        {TrackingState::trackingUnstable, "Camera active \u2022 Controlling system cursor"},
        {TrackingState::paused, "Camera active \u2022 Cursor control paused"},
        {TrackingState::error, "Tracking on \u2022 Capture failed"},
    };
    // Both permissions and tracking are on before the view is built, so the subtitle starts in its
    // active form.
    setPermissions(true, true);
    appState().editSettings([](VantoSettings& settings) { settings.isTrackingEnabled = true; });
    DashboardView& view = dashboard();
    for (const Case& c : cases) {
        publishFrame(std::nullopt, c.state);
        // title(c.state) supplies the pill's expected text, so the pill and the hero line are
        // checked against the same state in every case.
        EXPECT_EQ(view.heroTitle()->subtitle()->text(), QString::fromUtf8(c.line)) << title(c.state);
        EXPECT_EQ(view.statusPill()->text(), QString::fromUtf8(title(c.state)));
    }
    publishFrame(std::nullopt, TrackingState::error);
    renderPage("tracking-capture-error");
    // Switching tracking off overrides the last published state: the error is still current, yet
    // the line goes offline.
    appState().editSettings([](VantoSettings& settings) { settings.isTrackingEnabled = false; });
    EXPECT_EQ(view.heroTitle()->subtitle()->text(), "Tracking offline \u2022 Camera stream suspended");
}

TEST_F(DashboardViewTests, HeroCardStartsStopsAndPausesThroughTheStateObject) {
    setPermissions(true, true);
    DashboardView& view = dashboard();
    // With tracking off, the button offers to start, uses the dark fill and keeps the detail row
    // hidden.
    EXPECT_EQ(view.startStopButton()->text(), "Start Tracking");
    EXPECT_EQ(view.startStopButton()->look().fill, Color::hex("171717"));
    EXPECT_EQ(view.heroTitle()->subtitle()->text(), "Tracking offline \u2022 Camera stream suspended");
    EXPECT_TRUE(view.heroDetails()->isHidden());
    renderPage("standby");

    view.startStopButton()->click();
    // settle runs queued work so the saved settings and the relabelled widgets can be read.
    settle();
    EXPECT_TRUE(appState().settings().isTrackingEnabled);
    // The change is checked twice: once in memory and once in what the fixture saved.
    EXPECT_TRUE(savedSettings().isTrackingEnabled);
    EXPECT_EQ(view.startStopButton()->text(), "Stop Tracking");
    EXPECT_EQ(view.startStopButton()->look().fill, Color::hex("FAFAFA"));
    EXPECT_EQ(view.heroTitle()->subtitle()->text(), "Camera active \u2022 Controlling system cursor");
    EXPECT_FALSE(view.heroDetails()->isHidden());
    EXPECT_EQ(view.pauseButton()->text(), "Emergency Pause");
    EXPECT_EQ(view.pauseButton()->look().textColor, Color::systemOrange());
    EXPECT_EQ(view.profileLabel()->text(), "Active Profile: Balanced");
    EXPECT_TRUE(view.trackingSwitch()->isOn());

    // Pausing needs no settle: the saved flag and the button's label are checked right after the
    // click.
    view.pauseButton()->click();
    EXPECT_TRUE(savedSettings().isPaused);
    EXPECT_EQ(view.pauseButton()->text(), "Resume Tracking");
    EXPECT_EQ(view.pauseButton()->look().textColor, Color::systemGreen());
    EXPECT_EQ(view.statusPill()->text(), "Paused");
    EXPECT_EQ(view.startStopButton()->text(), "Stop Tracking");  // the pause leaves tracking on
    renderPage("tracking-paused");

    // The switch flips tracking once; a stored pause stays and shows again with tracking.
    view.trackingSwitch()->click();
    // Each click on the switch flips tracking exactly once.
    settle();
    EXPECT_FALSE(appState().settings().isTrackingEnabled);
    EXPECT_FALSE(view.trackingSwitch()->isOn());
    EXPECT_TRUE(view.heroDetails()->isHidden());
    view.trackingSwitch()->click();
    settle();
    EXPECT_TRUE(appState().settings().isTrackingEnabled);
    // The pause flag survives the off/on cycle, so the button offers to resume as soon as tracking
    // is back.
    EXPECT_TRUE(appState().settings().isPaused);
    EXPECT_EQ(view.pauseButton()->text(), "Resume Tracking");

    // Editing the profile kind directly relabels the profile line without any click.
    appState().editSettings([](VantoSettings& settings) { settings.selectedProfileKind = ProfileKind::custom; });
    EXPECT_EQ(view.profileLabel()->text(), "Active Profile: Custom");
    // The hero card never saves through the screens' store: the coordinator's operations do.
    EXPECT_TRUE(services().saves.empty());
}

// Every update status except an offer hides the banner, and the hero card must then sit where it
// would with no banner at all.
TEST_F(DashboardViewTests, UpdateBannerShowsOnlyAnOfferedReleaseAndTakesNoSpaceOtherwise) {
    setPermissions(true, true);
    DashboardView& view = dashboard();
    QWidget& content = page();
    QWidget* header = view.statusPill()->parentWidget();
    // QRect::bottom() is the last row inside the rectangle, so the next widget's top is bottom + 1
    // plus the page spacing; for example, a header ending at row 63 with a spacing of 16 puts the
    // hero at 80.
    const int heroTop = header->geometry().bottom() + 1 + DashboardView::kPageSpacingPixels;
    const AppUpdateStatus hidden[] = {status::Idle{}, status::Checking{}, status::UpToDate{"1.4.0", "abc1234"},
                                      status::Downloading{}, status::Installing{}, status::Failed{"Download failed."}};
    QWidget* hero = content.findChild<QWidget*>("HeroCard");
    for (const AppUpdateStatus& status : hidden) {
        services().setUpdateStatus(status);
        // Lays the page out again after each status change so the compared positions reflect the
        // banner's current visibility.
        page();
        EXPECT_TRUE(view.updateBanner()->isHidden()) << describe(status);
        EXPECT_EQ(topIn(*hero, content), heroTop) << describe(status);
    }

    // The title shows the version and the short hash; the other two fields are not part of the
    // banner's text.
    const ReleaseManifest release{"2.0.0", "abcdef1", "2026-01-02T03:04:05Z", "https://example.invalid/Vanto-Linux.zip"};
    services().setUpdateStatus(status::UpdateAvailable{release});
    page();
    EXPECT_FALSE(view.updateBanner()->isHidden());
    EXPECT_EQ(view.updateBannerText()->title()->text(), "New Vanto Update Ready (v2.0.0 \u2022 abcdef1)");
    EXPECT_EQ(view.updateBannerText()->subtitle()->text(),
              "A newer Linux build was pushed to the repository. Click to install and relaunch automatically.");
    EXPECT_EQ(topIn(*view.updateBanner(), content), heroTop);
    // With the banner shown, it takes the hero's old top and pushes the hero down by its own
    // height plus one spacing.
    EXPECT_EQ(topIn(*hero, content), view.updateBanner()->geometry().bottom() + 1 + DashboardView::kPageSpacingPixels);
    renderPage("update-offered");

    view.installButton()->click();
    // The fake services record each install request, so the count and the manifest show exactly
    // what the button asked for.
    ASSERT_EQ(services().installs.size(), 1u);
    EXPECT_EQ(services().installs[0], release);
}

TEST_F(DashboardViewTests, InstallCannotBePressedAgainWhileAnInstallationRuns) {
    const ReleaseManifest release{"2.0.0", "abcdef1", "", "https://example.invalid/Vanto-Linux.zip"};
    services().setUpdateStatus(status::UpdateAvailable{release});
    DashboardView& view = dashboard();
    PlainButton* install = view.installButton();
    install->click();
    // The second click comes before any status change, so only the button's own disabled state
    // keeps it from a second request.
    install->click();  // before the updater has moved on
    EXPECT_EQ(services().installs.size(), 1u);
    EXPECT_FALSE(install->isEnabled());

    // A check the user asks for meanwhile offers the release again: still one installation.
    services().setUpdateStatus(status::Downloading{});
    // Hiding the banner while the download runs must not re-enable the button when the same
    // release is offered again.
    EXPECT_TRUE(view.updateBanner()->isHidden());
    services().setUpdateStatus(status::UpdateAvailable{release});
    EXPECT_FALSE(view.updateBanner()->isHidden());
    EXPECT_FALSE(install->isEnabled());
    install->click();
    EXPECT_EQ(services().installs.size(), 1u);
    renderPage("update-installing");

    // Once it has failed, the next offer can be installed again.
    services().installInProgress = false;
    // Clearing the fake's install flag together with a failure is what lets the next offer enable
    // the button again.
    services().setUpdateStatus(status::Failed{"Download failed with non-200 status."});
    EXPECT_TRUE(view.updateBanner()->isHidden());
    services().setUpdateStatus(status::UpdateAvailable{release});
    EXPECT_TRUE(install->isEnabled());
    install->click();
    EXPECT_EQ(services().installs.size(), 2u);
}

// Each banner is hidden exactly when its permission is granted, in all four combinations.
TEST_F(DashboardViewTests, PermissionBannersFollowTheFlagsCameraFirst) {
    struct Case {
        bool camera, accessibility;
    };
    const Case cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    DashboardView& view = dashboard();
    for (const Case& c : cases) {
        setPermissions(c.camera, c.accessibility);
        EXPECT_EQ(view.cameraBanner()->isHidden(), c.camera);
        EXPECT_EQ(view.accessibilityBanner()->isHidden(), c.accessibility);
    }
    QWidget& content = page();
    // The loop ends with both permissions missing, so both banners show and the accessibility one
    // must sit one spacing below the camera one.
    EXPECT_EQ(topIn(*view.accessibilityBanner(), content),
              view.cameraBanner()->geometry().bottom() + 1 + DashboardView::kPageSpacingPixels);
    renderPage("permission-banners");

    // "Continue" hides the accessibility banner for the rest of the run, whatever trust does.
    findButton(*view.accessibilityBanner(), "Continue")->click();
    // Dismissal hides the accessibility banner at once, with no permission refresh.
    EXPECT_TRUE(view.accessibilityBanner()->isHidden());
    // Toggling the flags both ways afterwards must not bring the dismissed banner back; the camera
    // banner still follows its own flag.
    setPermissions(false, true);
    setPermissions(false, false);
    EXPECT_TRUE(view.accessibilityBanner()->isHidden());
    EXPECT_TRUE(appState().isAccessibilityBannerDismissed());
    EXPECT_FALSE(view.cameraBanner()->isHidden());
}

// The access check may say no while the camera runs (a replayed folder deleted as it plays):
// the frames are there, so no screen asks for access beside the picture. Once the camera
// stops, the check's answer shows again.
TEST_F(DashboardViewTests, WhileTheCameraRunsTheScreensAgreeThatAccessIsGranted) {
    setPermissions(true, true);
    appState().editSettings([](VantoSettings& settings) { settings.isTrackingEnabled = true; });
    DashboardView& view = dashboard();
    publishFrame(testing::SyntheticHand().pointing().build(), TrackingState::tracking);
    // The check now says the camera is refused while frames still arrive; the state object still
    // reports access, so no banner or standby panel appears.
    setPermissions(false, true);
    EXPECT_TRUE(appState().isCameraAuthorized());
    EXPECT_TRUE(view.cameraBanner()->isHidden());
    EXPECT_FALSE(view.liveCameraCard()->standbyPanel()->isVisible());
    EXPECT_TRUE(view.liveCameraCard()->feed()->isVisible());
    EXPECT_EQ(view.statusPill()->text(), "Tracking Active");
    EXPECT_EQ(view.heroTitle()->subtitle()->text(), "Camera active \u2022 Controlling system cursor");
    renderPage("camera-running-access-check-fails");

    // Ending the session stops the camera, so the same refusal read again now shows the banner and
    // the standby panel without a skeleton.
    endSession();
    setPermissions(false, true);
    EXPECT_FALSE(appState().isCameraAuthorized());
    EXPECT_FALSE(view.cameraBanner()->isHidden());
    EXPECT_TRUE(view.liveCameraCard()->standbyPanel()->isVisible());
    EXPECT_FALSE(view.liveCameraCard()->showsSkeleton());
}

TEST_F(DashboardViewTests, BannerButtonsAskForAccessRefreshAndOpenTheHelpPages) {
    setPermissions(false, false);
    DashboardView& view = dashboard();

    // Refused (or denied earlier): the camera help page opens once the answer is there.
    services().cameraRequestAnswer = false;
    // The request's answer comes back later: settings do not open at the click, only once settle
    // has delivered the refusal.
    findButton(*view.cameraBanner(), "Grant Camera Access")->click();
    EXPECT_EQ(services().cameraRequests, 1);
    EXPECT_EQ(services().cameraSettingsOpened, 0);
    settle();
    EXPECT_EQ(services().cameraSettingsOpened, 1);
    // Granted: nothing more, and the banner waits for the next permission refresh.
    services().cameraRequestAnswer = true;
    // A granted answer opens nothing and leaves the banner up until permissions are read again.
    findButton(*view.cameraBanner(), "Grant Camera Access")->click();
    settle();
    EXPECT_EQ(services().cameraSettingsOpened, 1);
    EXPECT_FALSE(view.cameraBanner()->isHidden());

    findButton(*view.accessibilityBanner(), "Open Settings")->click();
    EXPECT_EQ(services().accessibilitySettingsOpened, 1);

    // Each banner's "Refresh" reads the permissions again.
    setPermissionAnswers(true, false);
    // setPermissionAnswers changes only what the next read returns; the banners change only when a
    // "Refresh" button triggers that read.
    findButton(*view.cameraBanner(), "Refresh")->click();
    EXPECT_TRUE(view.cameraBanner()->isHidden());
    EXPECT_FALSE(view.accessibilityBanner()->isHidden());
    setPermissionAnswers(true, true);
    findButton(*view.accessibilityBanner(), "Refresh")->click();
    EXPECT_TRUE(view.accessibilityBanner()->isHidden());
    // None of the banner actions save settings through the fake services.
    EXPECT_TRUE(services().saves.empty());

    // The two "Refresh" buttons differ only in their horizontal padding.
    auto* cameraRefresh = findButton<PlainButton>(*view.cameraBanner(), "Refresh");
    auto* accessibilityRefresh = findButton<PlainButton>(*view.accessibilityBanner(), "Refresh");
    // findButton is given PlainButton so look() can be read; both lookups rely on each banner
    // having its own "Refresh".
    EXPECT_EQ(cameraRefresh->look().paddingHorizontal, 10);
    EXPECT_EQ(accessibilityRefresh->look().paddingHorizontal, 8);
}

TEST_F(DashboardViewTests, MainWindowOpensOnTheDashboardAndPresentsOneCalibrationSheet) {
    RootView root(appState(), services());
    root.resize(1100, 760);
    root.show();
    QCoreApplication::processEvents();
    // qobject_cast yields null when the detail view is not a DashboardView, and the ASSERT stops
    // the test before it is used.
    auto* dashboard = qobject_cast<DashboardView*>(root.detailView());
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(dashboard->objectName(), "DashboardView");

    dashboard->quickActionsCard()->calibrateButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(appState().isCalibrating());
    ASSERT_NE(root.calibrationSheet(), nullptr);
    int sheets = 0;
    // Counts the top-level dialogs that are shown; each bool adds 0 or 1, so a second sheet would
    // make the count 2.
    for (QWidget* window : QApplication::topLevelWidgets()) sheets += qobject_cast<QDialog*>(window) && window->isVisible();
    EXPECT_EQ(sheets, 1);

    // Leaving the section discards the dashboard; coming back builds a new one.
    appState().setCalibrating(false);
    appState().setSelectedNav(NavigationSection::settings);
    QCoreApplication::processEvents();
    // The old dashboard is gone only once the event loop has run; the new one below exists right
    // after the navigation change.
    EXPECT_EQ(root.findChild<DashboardView*>(), nullptr);
    appState().setSelectedNav(NavigationSection::dashboard);
    EXPECT_NE(root.findChild<DashboardView*>(), nullptr);
}

TEST_F(DashboardViewTests, AtTheSmallestWindowEverythingStaysWholeWithinThePage) {
    // Every optional part is shown at once (both permission banners, the update offer, and
    // tracking on with a missing accessibility permission), so the smallest window is tested at
    // its fullest.
    setPermissions(false, false);
    services().setUpdateStatus(status::UpdateAvailable{ReleaseManifest{"2.0.0", "abcdef1", "", "https://example.invalid/a.zip"}});
    appState().editSettings([](VantoSettings& settings) { settings.isTrackingEnabled = true; });
    publishFrame(std::nullopt, TrackingState::accessibilityRequired);
    RootView root(appState(), services());
    root.resize(RootView::kMinimumWidthPixels, RootView::kMinimumHeightPixels);
    root.show();
    QCoreApplication::processEvents();
    auto* scroll = root.detailView()->findChild<QScrollArea*>();
    QWidget* content = scroll->widget();
    const int width = scroll->viewport()->width();
    // The content gets its full height-for-width so no widget is squeezed by the viewport's
    // height; only the width is constrained.
    content->resize(width, content->layout()->totalHeightForWidth(width));
    content->layout()->activate();
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        // Hidden parts take no space, so only the widgets visible within the content are measured.
        if (!widget->isVisibleTo(content)) continue;
        // The box's right() is x + width − 1; for example, a widget at x 20 that is 100 wide ends
        // at column 119.
        const QRect box(widget->mapTo(content, QPoint(0, 0)), widget->size());
        // Every visible widget must end inside the page's right padding, and the message names the
        // class and object that overflow.
        EXPECT_LE(box.right(), width - DashboardView::kPagePaddingPixels)
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << widget->metaObject()->className();
        if (auto* text = qobject_cast<TextBlock*>(widget)) {
            // A text block shorter than its height for its width would cut off wrapped lines.
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
        }
    }
    testing::renderWidget(*content, "dashboard/smallest-window");
}

}  // namespace
}  // namespace vanto
