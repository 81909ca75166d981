/*
 * Sets up the application: its names, its icon and the main window, then detects a running
 * instance. A secondary launch stops after notifying the running instance, without building the
 * delegate, the termination signals or the root view, and exec returns 0 at once. Otherwise, later
 * launches ask the delegate to reopen, termination signals are installed, the root view fills the
 * main window, and the delegate's terminate hook runs on aboutToQuit.
 */
#include "App/VantoApp.h"

#include "App/AppDelegate.h"
#include "App/AppLifecycleManager.h"
#include "App/RootView.h"
#include "Platform/SingleInstance.h"
#include "App/TerminationSignals.h"
#include "Features/Common/ApplicationIcon.h"
#include "Features/Common/Resources.h"
#include "Features/Common/VantoLogoView.h"

namespace vanto {

namespace {
constexpr int kInitialWidthPixels = 1100;
constexpr int kInitialHeightPixels = 720;
}  // namespace

VantoApp::VantoApp(int& argc, char** argv) : application_(argc, argv) {
    QApplication::setApplicationName(kApplicationName);
    QApplication::setOrganizationName("Vanto");
    QApplication::setDesktopFileName(kApplicationIconName);
    // The tray item keeps the application running while its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    initializeResources();
    const QImage logo = VantoLogoView::loadLogoImage();
    if (!logo.isNull()) {
        QApplication::setWindowIcon(namedIcon(kApplicationIconName, QIcon(QPixmap::fromImage(logo))));
    }

    mainWindow_ = std::make_unique<QMainWindow>();
    mainWindow_->setWindowTitle("Vanto");
    singleInstance_ = std::make_unique<SingleInstance>();
    if (singleInstance_->notifyRunningInstance()) {
        isSecondaryLaunch_ = true;
        return;
    }

    appDelegate_ = std::make_unique<AppDelegate>();
    AppLifecycleManager& appState = AppLifecycleManager::shared();
    // Each later launch passes the delegate whether the window is visible at that moment.
    singleInstance_->listen([this] { appDelegate_->applicationShouldHandleReopen(mainWindow_->isVisible()); });
    terminationSignals_ = std::make_unique<TerminationSignals>();

    auto* root = new RootView(appState);
    mainWindow_->setCentralWidget(root);
    mainWindow_->setMinimumSize(RootView::kMinimumWidthPixels, RootView::kMinimumHeightPixels);
    mainWindow_->resize(kInitialWidthPixels, kInitialHeightPixels);
    // The delegate is the connection's context, so the connection drops if the delegate is
    // destroyed first.
    QObject::connect(&application_, &QCoreApplication::aboutToQuit, appDelegate_.get(),
                     [delegate = appDelegate_.get()] { delegate->applicationWillTerminate(); });
}

VantoApp::~VantoApp() = default;

int VantoApp::exec() {
    if (isSecondaryLaunch_) return 0;
    // The window is shown before the delegate's launch hook, and both run before the event loop
    // starts.
    mainWindow_->show();
    appDelegate_->applicationDidFinishLaunching();
    return QApplication::exec();
}

}  // namespace vanto
