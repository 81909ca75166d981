/*
 * Drives the real main window and its RootView through the shared application state and checks
 * what the user would see. That covers the sidebar and detail pane, the footer, hiding on close,
 * the camera preview corner, the floating switcher overlay and the calibration and onboarding
 * sheets. The fixture builds the window lazily on the first window() or root() call, with RootView
 * over the fixture's appState() and a FakeScreenServices. Tests flip a state flag and read the
 * widgets back, or act on a widget and read the state. Two standalone tests check how
 * SingleInstance names its local socket and passes a reopen request between two launches.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocalSocket>
#include <QMainWindow>
#include <QElapsedTimer>
#include <QTimer>

#include "App/AppDelegate.h"
#include "App/MainWindowAccessor.h"
#include "App/RootView.h"
#include "App/VantoApp.h"
#include "Features/AppSwitcher/FloatingAppSwitcherView.h"
#include "Features/Calibration/CalibrationView.h"
#include "Features/Calibration/CalibrationViewModel.h"
#include "Features/CameraPreview/CameraPreviewView.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/WizardParts.h"
#include "Features/Onboarding/OnboardingView.h"
#include "Features/Onboarding/OnboardingViewModel.h"
#include "Platform/SingleInstance.h"
#include "app/ScreenTestSupport.h"

namespace vanto {
namespace {

class MainWindowTests : public ::testing::Test, protected testing::ShellFixture {
protected:
    /// The main window as the application builds it, shown, with its window reported.
    QMainWindow& window() {
        // Built once per test; later calls return the same window. setCentralWidget hands the
        // RootView to the window, so root_ is a borrowed pointer that dies with window_.
        // processEvents lets the show and first layout happen before tests read sizes or geometry.
        if (!window_) {
            window_ = std::make_unique<QMainWindow>();
            root_ = new RootView(appState(), services_);
            window_->setCentralWidget(root_);
            // 1100 by 720 is above the root's 840 by 580 minimum, so the preview-corner offsets
            // are measured on a window larger than its floor.
            window_->resize(1100, 720);
            window_->show();
            QCoreApplication::processEvents();
        }
        return *window_;
    }
    RootView& root() {
        // Called only for its side effect: it makes sure root_ has been created before it is
        // dereferenced.
        window();
        return *root_;
    }
    /// The name of the screen in the detail pane ("DashboardView", ...).
    QString detailScreen() { return root().detailView()->objectName(); }

    // Declared before window_, so reverse destruction lets the fake services outlive the window
    // and the RootView built over them.
    testing::FakeScreenServices services_;
    std::unique_ptr<QMainWindow> window_;
    RootView* root_ = nullptr;
};

TEST_F(MainWindowTests, SidebarSectionsFollowTheSelectedSection) {
    testing::renderWidget(window(), "app/main-window-overview");
    // The window's effective minimum width is the larger of its size hint and its explicit
    // minimum; it must leave room for the root's 840 pixel floor.
    EXPECT_EQ(window().minimumSizeHint().expandedTo(window().minimumSize()).width() >= 840, true);
    EXPECT_EQ(root().minimumSize(), QSize(840, 580));
    QListWidget& list = *root().sectionList();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "Overview");
    EXPECT_EQ(list.item(1)->text(), "Gestures");
    EXPECT_EQ(list.item(2)->text(), "Settings");
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(detailScreen(), "DashboardView");

    // List to state: choosing a row updates selectedNav and swaps the detail pane.
    list.setCurrentRow(1);
    EXPECT_EQ(appState().selectedNav(), NavigationSection::gestures);
    EXPECT_EQ(detailScreen(), "GestureLibraryView");
    testing::renderWidget(window(), "app/main-window-gestures");
    // State to list: opening the dashboard from the state moves the selection back to row 0, so
    // the binding runs both ways.
    appState().openDashboard();
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(detailScreen(), "DashboardView");
}

TEST_F(MainWindowTests, TheSidebarTitleIsDrawnInTheSidebarsTextColour) {
    QLabel* title = nullptr;
    // The title is found by its text; if several labels matched, the last one found wins.
    for (QLabel* label : root().findChildren<QLabel*>()) {
        if (label->text() == "Vanto") title = label;
    }
    ASSERT_NE(title, nullptr);
    // Drawn on the sidebar's light grey, the title must show as dark text.
    const QImage image = testing::renderWidget(*title, "app/sidebar-title", QColor(0xF5, 0xF5, 0xF5));
    // Starts at white (255) and keeps the lowest grey level of any pixel, so a single glyph pixel
    // below 0x40 passes, while a title drawn only in light colours leaves it high.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    EXPECT_LT(darkest, 0x40);
}

TEST_F(MainWindowTests, FooterReflectsOnlyTheTrackingSwitch) {
    root();
    EXPECT_EQ(root().footerLabel()->text(), "Paused");
    // Tracking is switched on and paused in one edit, yet the footer reads as active, so it
    // follows isTrackingEnabled and ignores isPaused.
    appState().editSettings([](VantoSettings& settings) {
        settings.isTrackingEnabled = true;
        settings.isPaused = true;
    });
    EXPECT_EQ(root().footerLabel()->text(), "Tracking Active");
}

TEST_F(MainWindowTests, ClosingOnlyHidesTheWindowAndOpenDashboardBringsItBack) {
    QMainWindow& main = window();
    EXPECT_EQ(appState().mainWindow(), &main);
    EXPECT_TRUE(MainWindowDelegate::hasDelegate(main));
    root().sectionList()->setCurrentRow(2);
    // close() returns false because the installed delegate refuses the close and hides instead.
    // The state keeps pointing at the same window, which openDashboard shows again and resets from
    // Settings (row 2) to the dashboard.
    EXPECT_FALSE(main.close());
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(appState().mainWindow(), &main);
    appState().openDashboard();
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(appState().selectedNav(), NavigationSection::dashboard);
}

TEST_F(MainWindowTests, AWindowWithItsOwnDelegateKeepsIt) {
    QWidget other;
    // Setting the delegate property by hand makes installIfAbsent see an existing delegate and
    // leave the widget alone, so an ordinary close goes through and returns true.
    other.setProperty("vantoWindowDelegate", QVariant::fromValue<QObject*>(&other));
    EXPECT_FALSE(MainWindowDelegate::installIfAbsent(other));
    other.show();
    EXPECT_TRUE(other.close());
}

TEST_F(MainWindowTests, CameraPreviewSitsInTheBottomRightCornerWhileTheSettingSaysSo) {
    root();
    EXPECT_FALSE(root().cameraPreview()->isVisible());
    appState().editSettings([](VantoSettings& settings) { settings.showCameraPreview = true; });
    CameraPreviewView& preview = *root().cameraPreview();
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.width(), 300);
    // QRect::right() is left + width - 1, hence the + 1: the preview's right and bottom edges sit
    // exactly 24 pixels inside the root.
    EXPECT_EQ(preview.geometry().right() + 1, root().width() - 24);
    EXPECT_EQ(preview.geometry().bottom() + 1, root().height() - 24);
    // Switching to Settings (row 2) does not hide the preview; only the setting does.
    root().sectionList()->setCurrentRow(2);
    EXPECT_TRUE(preview.isVisible());
    testing::renderWidget(window(), "app/main-window-camera-preview");
}

TEST_F(MainWindowTests, SwitcherOverlayClosesOnABackdropTapButNotOnATapInside) {
    root();
    appState().setShowFloatingAppSwitcher(true);
    QWidget* backdrop = root().switcherOverlay();
    ASSERT_NE(backdrop, nullptr);
    // The backdrop covers the whole root, so any tap outside the 480 pixel switcher lands on it.
    EXPECT_EQ(backdrop->geometry(), root().rect());
    FloatingAppSwitcherView* switcher = root().switcher();
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->width(), 480);
    // It fades in, then stays fully shown.
    QElapsedTimer clock;
    clock.start();
    while (backdrop->graphicsEffect() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(backdrop->graphicsEffect(), nullptr);
    testing::renderWidget(window(), "app/main-window-switcher");
    // (240, 10) is the horizontal middle of the 480 wide switcher, a tap inside that must leave
    // the flag set. (5, 5) below is on the backdrop, which clears the flag and removes the
    // overlay.
    testing::sendMouse(*switcher, QEvent::MouseButtonPress, {240, 10});
    EXPECT_TRUE(appState().showFloatingAppSwitcher());
    testing::sendMouse(*backdrop, QEvent::MouseButtonPress, {5, 5});
    EXPECT_FALSE(appState().showFloatingAppSwitcher());
    EXPECT_EQ(root().switcherOverlay(), nullptr);
}

TEST_F(MainWindowTests, SheetsFollowTheirFlagsAndClosingOneClearsIt) {
    root();
    appState().setCalibrating(true);
    ASSERT_NE(root().calibrationSheet(), nullptr);
    EXPECT_TRUE(root().calibrationSheet()->isVisible());
    // The calibration sheet is window-modal at 580 by 500. Rejecting it clears isCalibrating at
    // once, while the accessor is checked for null only after pending events run.
    EXPECT_EQ(root().calibrationSheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(root().calibrationSheet()->size(), QSize(580, 500));
    root().calibrationSheet()->reject();
    EXPECT_FALSE(appState().isCalibrating());
    QCoreApplication::processEvents();
    EXPECT_EQ(root().calibrationSheet(), nullptr);

    appState().setOnboardingPresented(true);
    ASSERT_NE(root().onboardingSheet(), nullptr);
    EXPECT_EQ(root().onboardingSheet()->size(), QSize(520, 440));
    // Clearing the onboarding flag from the state removes the 520 by 440 sheet without any event
    // processing.
    appState().setOnboardingPresented(false);
    EXPECT_EQ(root().onboardingSheet(), nullptr);
}

TEST_F(MainWindowTests, EveryWayOutOfASheetClearsItsFlagAndTheNextOneStartsAfresh) {
    // Escape, the window's close button, or the sheet's own way out (its close button or finish).
    enum class Way { escape, windowClose, ownButton };
    struct Case {
        const char* name;
        bool onboarding;
        Way way;
    };
    const Case cases[] = {
        {"walkthrough, Escape", true, Way::escape},
        {"walkthrough, window close", true, Way::windowClose},
        {"walkthrough, Start Using Vanto", true, Way::ownButton},
        {"wizard, Escape", false, Way::escape},
        {"wizard, window close", false, Way::windowClose},
        {"wizard, close button", false, Way::ownButton},
    };
    root();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass resets the recorded saves and turns tracking off, so the checks see only what
        // this pass's exit did.
        services_.saves.clear();
        appState().editSettings([](VantoSettings& settings) { settings.isTrackingEnabled = false; });
        auto sheet = [&] { return c.onboarding ? root().onboardingSheet() : root().calibrationSheet(); };
        auto flag = [&] { return c.onboarding ? appState().isOnboardingPresented() : appState().isCalibrating(); };
        auto present = [&] {
            if (c.onboarding) appState().setOnboardingPresented(true);
            else appState().setCalibrating(true);
        };
        auto model = [&]() -> WizardStepModel& {
            if (c.onboarding) return sheet()->findChild<OnboardingView*>()->viewModel();
            return sheet()->findChild<CalibrationView*>()->viewModel();
        };

        present();
        ASSERT_NE(sheet(), nullptr);
        // Moves the sheet's model on from its first step, so the reopened sheet's check for step 1
        // shows that no progress was kept between showings.
        for (int i = 0; i < 6; ++i) model().nextStep();
        QDialog* dialog = sheet();
        switch (c.way) {
        case Way::escape: {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(dialog, &escape);
            break;
        }
        case Way::windowClose: dialog->close(); break;
        case Way::ownButton:
            if (c.onboarding) dialog->findChild<WizardFooter*>()->primaryButton()->click();
            else dialog->findChild<PlainButton*>("CloseButton")->click();
            break;
        }
        EXPECT_FALSE(flag());
        EXPECT_EQ(sheet(), nullptr);
        // Closed sheets are deleted later; posting the deferred deletes ensures the next present()
        // cannot find the old dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only the walkthrough's last button switches tracking on and saves; every other way changes nothing.
        const bool finished = c.onboarding && c.way == Way::ownButton;
        // One save and tracking enabled only when the walkthrough finishes through its own button;
        // Escape, window close and the wizard's close button save nothing.
        EXPECT_EQ(services_.saves.size(), finished ? 1u : 0u);
        EXPECT_EQ(appState().settings().isTrackingEnabled, finished);

        present();
        ASSERT_NE(sheet(), nullptr);
        // Steps count from 1, so a fresh model reports 1.
        EXPECT_EQ(model().currentStep(), 1);
        if (c.onboarding) appState().setOnboardingPresented(false);
        else appState().setCalibrating(false);
        EXPECT_EQ(sheet(), nullptr);
    }
}

TEST_F(MainWindowTests, NeverTwoSheetsAtOnce) {
    root();
    // Calibration asked for during the walkthrough (the tray's command) opens once the walkthrough is gone.
    appState().setOnboardingPresented(true);
    // The calibration flag is set at once, but while the walkthrough shows, the calibration
    // accessor stays null.
    appState().openCalibration();
    EXPECT_TRUE(appState().isCalibrating());
    EXPECT_NE(root().onboardingSheet(), nullptr);
    EXPECT_EQ(root().calibrationSheet(), nullptr);
    // Rejecting the walkthrough makes the queued calibration sheet appear within the same call.
    root().onboardingSheet()->reject();
    EXPECT_EQ(root().onboardingSheet(), nullptr);
    ASSERT_NE(root().calibrationSheet(), nullptr);
    EXPECT_TRUE(root().calibrationSheet()->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int visibleSheets = 0;
    // After the rejected walkthrough's deferred deletion, exactly one visible dialog must be left
    // among the window's children.
    for (QDialog* dialog : window().findChildren<QDialog*>()) visibleSheets += dialog->isVisible() ? 1 : 0;
    EXPECT_EQ(visibleSheets, 1);

    // And the other way round.
    appState().setOnboardingPresented(true);
    // Reverse order: the walkthrough flag raised during calibration shows no sheet until
    // calibration is cleared, and then the walkthrough opens.
    EXPECT_EQ(root().onboardingSheet(), nullptr);
    appState().setCalibrating(false);
    EXPECT_EQ(root().calibrationSheet(), nullptr);
    ASSERT_NE(root().onboardingSheet(), nullptr);
    appState().setOnboardingPresented(false);
}

// Two launches with the same settings folder find each other whatever TMPDIR each was given:
// the socket lives in the user's runtime folder; without one, in the temporary folder as before.
TEST(SingleInstanceTests, TheSocketLivesInTheRuntimeFolderKeyedByTheSettingsFolder) {
    // The socket name comes from the environment: it must not change with TMPDIR, must start with
    // the runtime folder plus "/vanto-", and must differ for another settings folder.
    testing::widgetApplication();
    testing::TemporaryDirectory runtime;
    testing::TemporaryDirectory config;
    testing::ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime.path().c_str());
    testing::ScopedEnvironment settingsFolder("XDG_CONFIG_HOME", config.path().c_str());
    // The immediately called lambda confines the TMPDIR override to this one name computation.
    const QString name = [] {
        testing::ScopedEnvironment tmp("TMPDIR", "/tmp/one");
        return SingleInstance::defaultServerName();
    }();
    {
        testing::ScopedEnvironment tmp("TMPDIR", "/tmp/another");
        EXPECT_EQ(SingleInstance::defaultServerName(), name);
    }
    EXPECT_TRUE(name.startsWith(QString::fromStdString(runtime.path().string()) + "/vanto-")) << name.toStdString();
    {
        testing::TemporaryDirectory otherConfig;
        testing::ScopedEnvironment otherSettings("XDG_CONFIG_HOME", otherConfig.path().c_str());
        EXPECT_NE(SingleInstance::defaultServerName(), name);
    }
    SingleInstance first(name);
    ASSERT_TRUE(first.listen([] {}));
    // Listening creates the socket file at exactly the computed path.
    EXPECT_TRUE(std::filesystem::exists(name.toStdString()));
    {
        testing::ScopedEnvironment unset("XDG_RUNTIME_DIR", nullptr);
        // With no runtime folder the name carries no path part at all.
        EXPECT_FALSE(SingleInstance::defaultServerName().contains('/'));
    }
}

TEST(SingleInstanceTests, ASecondLaunchReachesTheFirstAndAskesItToReopen) {
    testing::widgetApplication();
    testing::TemporaryDirectory config;
    testing::ScopedEnvironment environment("XDG_CONFIG_HOME", config.path().c_str());
    const QString name = SingleInstance::defaultServerName();
    SingleInstance first(name);
    // With nobody listening yet, the notification fails and returns false.
    EXPECT_FALSE(first.notifyRunningInstance());
    int reopened = 0;
    ASSERT_TRUE(first.listen([&] { ++reopened; }));

    SingleInstance second(name);
    EXPECT_TRUE(second.notifyRunningInstance());
    // Waits up to 200 slices of 20 ms, about four seconds, for the reopen callback to run.
    for (int i = 0; i < 200 && reopened == 0; ++i) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(reopened, 1);

    // A stranger's bytes do nothing.
    QLocalSocket stranger;
    stranger.connectToServer(name);
    ASSERT_TRUE(stranger.waitForConnected(1000));
    // Bytes that are not the expected request must not trigger the callback, so the count stays at
    // 1 after events are pumped.
    stranger.write("open /etc/passwd\n");
    stranger.waitForBytesWritten(1000);
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(reopened, 1);
}

}  // namespace
}  // namespace vanto
