#pragma once

#include <memory>

#include <QApplication>
#include <QMainWindow>

namespace vanto {

/// The application: the Qt application object and the main window.
class VantoApp {
public:
    VantoApp(int& argc, char** argv);
    ~VantoApp();

    QMainWindow& mainWindow() { return *mainWindow_; }
    int exec();

private:
    QApplication application_;
    std::unique_ptr<QMainWindow> mainWindow_;
};

}  // namespace vanto
