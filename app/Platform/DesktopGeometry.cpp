/*
 * Converts the engine's device-pixel screen points into Qt's global window positions. The
 * constructor fixes the origin the engine counts from: the primary screen's top left, else the
 * first screen's, else (0, 0). current() reads Qt's screens and rebuilds each one's full
 * device-pixel size. toGlobal() shifts a point by that origin, finds the screen holding it, and
 * scales its offset from that screen's top left.
 */
#include "Platform/DesktopGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QGuiApplication>
#include <QScreen>

namespace vanto {

namespace {

/// How far `point` lies outside `area` (0 inside).
double distanceOutside(const QPointF& point, const QRect& area) {
    // Gap along each axis, zero when the coordinate is inside. The right and bottom edges are left
    // + width and top + height, one past the last pixel.
    const double dx = std::max({area.left() - point.x(), 0.0, point.x() - (area.left() + area.width())});
    const double dy = std::max({area.top() - point.y(), 0.0, point.y() - (area.top() + area.height())});
    return std::hypot(dx, dy);
}

}  // namespace

DesktopGeometry::DesktopGeometry(std::vector<Screen> screens) : screens_(std::move(screens)) {
    const auto primary = std::find_if(screens_.begin(), screens_.end(), [](const Screen& s) { return s.isPrimary; });
    if (primary != screens_.end()) primaryOrigin_ = primary->devicePixels.topLeft();
    else if (!screens_.empty()) primaryOrigin_ = screens_.front().devicePixels.topLeft();
}

DesktopGeometry DesktopGeometry::current() {
    std::vector<Screen> screens;
    // Without a GUI application there are no screens; the empty geometry then returns points only
    // shifted by (0, 0).
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return DesktopGeometry(std::move(screens));
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Qt keeps each screen's top left at its device-pixel position and scales its size.
        const QRect geometry = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        // Qt reports the size divided by the ratio: a 2560-wide screen at ratio 2 reads 1280 and
        // is scaled back to 2560.
        const QSize size(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio));
        screens.push_back({QRect(geometry.topLeft(), size), ratio, screen == primary});
    }
    return DesktopGeometry(std::move(screens));
}

QPointF DesktopGeometry::toGlobal(ScreenPoint point) const {
    const QPointF device(primaryOrigin_.x() + point.x, primaryOrigin_.y() + point.y);
    const Screen* holder = nullptr;
    double nearest = std::numeric_limits<double>::infinity();
    for (const Screen& screen : screens_) {
        const QRect& area = screen.devicePixels;
        // Half-open test, so a point on the shared edge of two side-by-side screens belongs to the
        // right-hand one.
        if (device.x() >= area.left() && device.x() < area.left() + area.width() && device.y() >= area.top() &&
            device.y() < area.top() + area.height()) {
            holder = &screen;
            break;
        }
        // Until a holding screen is found, the nearest so far is kept; a later holding screen
        // overrides it through the break.
        if (const double distance = distanceOutside(device, area); distance < nearest) {
            nearest = distance;
            holder = &screen;
        }
    }
    // No screens, or a non-positive ratio, leaves the point unscaled in device pixels.
    if (!holder || holder->devicePixelRatio <= 0) return device;
    const QPointF origin = holder->devicePixels.topLeft();
    // E.g. a screen at (2560, 0) with ratio 2 and device point (3000, 100) gives 2560 + 440 / 2 =
    // 2780 and 50.
    return origin + (device - origin) / holder->devicePixelRatio;
}

}  // namespace vanto
