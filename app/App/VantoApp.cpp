#include "App/VantoApp.h"

#include <QLabel>

namespace vanto {

VantoApp::VantoApp(int& argc, char** argv) : application_(argc, argv) {
    QApplication::setApplicationName("Vanto");
    QApplication::setOrganizationName("Vanto");
    QApplication::setDesktopFileName("vanto");
    mainWindow_ = std::make_unique<QMainWindow>();
    mainWindow_->setWindowTitle("Vanto");
    mainWindow_->setCentralWidget(new QLabel("Vanto", mainWindow_.get()));
    mainWindow_->resize(1100, 720);
}

VantoApp::~VantoApp() = default;

int VantoApp::exec() {
    mainWindow_->show();
    return QApplication::exec();
}

}  // namespace vanto
