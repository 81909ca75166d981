#pragma once

#include <memory>

#include <QApplication>
#include <QMainWindow>

namespace vanto {

class AppDelegate;
class AppLifecycleManager;
class SingleInstance;
class TerminationSignals;

/// The application: the Qt application object, its delegate, the state object and the main
/// window. A launch while another instance of the same user runs only asks that one to show its
/// main window, then ends.
class VantoApp {
public:
    VantoApp(int& argc, char** argv);
    ~VantoApp();

    QMainWindow& mainWindow() { return *mainWindow_; }
    AppDelegate& appDelegate() { return *appDelegate_; }
    /// True when another instance was running: `exec()` then returns at once.
    bool isSecondaryLaunch() const { return isSecondaryLaunch_; }
    int exec();

private:
    QApplication application_;
    std::unique_ptr<SingleInstance> singleInstance_;
    std::unique_ptr<AppDelegate> appDelegate_;
    std::unique_ptr<TerminationSignals> terminationSignals_;
    std::unique_ptr<QMainWindow> mainWindow_;
    bool isSecondaryLaunch_ = false;
};

}  // namespace vanto
