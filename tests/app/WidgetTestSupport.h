#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QGraphicsEffect>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QWidget>

namespace vanto::testing {

/// The one QApplication of a widget test binary (created on first use).
inline QApplication& widgetApplication() {
    static int argc = 1;
    static char name[] = "vanto-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
        return new QApplication(argc, argv);
    }();
    return *application;
}

/// Writes a picture under <build>/screenshots/<name>.png so that people can look at the screens.
/// The largest difference of one colour channel between two pictures of the same size.
inline int largestChannelDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

inline void saveScreenshot(const QImage& image, const std::string& name) {
    const std::filesystem::path file = std::filesystem::path(VANTO_BINARY_DIR) / "screenshots" / (name + ".png");
    std::filesystem::create_directories(file.parent_path());
    image.save(QString::fromStdString(file.string()));
}

/// Lays the widget out at its size, renders it on white and writes the picture.
inline QImage renderWidget(QWidget& widget, const std::string& name = {}, QColor background = Qt::white) {
    widget.ensurePolished();
    // Widgets that were never shown have not laid out their children yet: do it from the top down.
    if (auto* layout = widget.layout()) layout->activate();
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        if (auto* layout = child->layout()) layout->activate();
    }
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(background);
    // A widget's own effect (a drop shadow) would draw it off the picture: leave it out here.
    QGraphicsEffect* effect = widget.graphicsEffect();
    if (effect) effect->setEnabled(false);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (effect) effect->setEnabled(true);
    if (!name.empty()) saveScreenshot(image, name);
    return image;
}

/// The colour at a widget-local point of a picture made by `renderWidget` (twice the widget's size).
inline QColor pixelAt(const QImage& image, QPointF widgetPoint) {
    return image.pixelColor(qRound(widgetPoint.x() * 2), qRound(widgetPoint.y() * 2));
}

/// Sends a left-button mouse event at a widget-local position.
inline void sendMouse(QWidget& widget, QEvent::Type type, QPointF position,
                      Qt::MouseButtons buttons = Qt::LeftButton) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget.mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

}  // namespace vanto::testing
