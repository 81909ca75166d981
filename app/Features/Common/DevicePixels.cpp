/*
 * Helpers for drawing images made in device pixels at 1:1. uprightScale accepts only a translation
 * with an equal positive scale. devicePlace splits a mapped point into a whole device pixel and a
 * fraction. drawOnDevicePixels clears the painter's own transform, so only the base transform
 * places the image.
 */
#include "Features/Common/DevicePixels.h"

#include <cmath>

#include <QPainter>
#include <QTransform>

namespace vanto {

std::optional<double> uprightScale(const QTransform& toDevice) {
    // The type check rejects turns, shears and projections. A non-positive m11 rejects flips, and
    // unequal m11 and m22 reject stretching.
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m11() != toDevice.m22()) {
        return std::nullopt;
    }
    return toDevice.m11();
}

DevicePlace devicePlace(const QTransform& toDevice, QPointF point) {
    const QPointF device = toDevice.map(point);
    // floor, unlike truncation, keeps the fraction between 0 and 1 for negative coordinates: -0.25
    // gives whole -1 and fraction 0.75.
    const QPoint whole(static_cast<int>(std::floor(device.x())), static_cast<int>(std::floor(device.y())));
    return {whole, device - QPointF(whole)};
}

void drawOnDevicePixels(QPainter& painter, QImage& image, QPoint devicePixel, const QRect& source) {
    painter.save();
    painter.setTransform(QTransform());
    const QTransform base = painter.deviceTransform();
    // With the ratio equal to the device scale, the image's logical size covers exactly its own
    // pixel count on the device, so nothing is scaled.
    image.setDevicePixelRatio(base.m11());
    const QPointF at = base.inverted().map(QPointF(devicePixel));
    if (source.isEmpty()) painter.drawImage(at, image);
    else painter.drawImage(at, image, QRectF(source));
    painter.restore();
}

}  // namespace vanto
