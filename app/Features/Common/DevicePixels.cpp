#include "Features/Common/DevicePixels.h"

#include <QPainter>
#include <QTransform>

namespace vanto {

void drawOnDevicePixels(QPainter& painter, QImage& image, QPoint devicePixel) {
    painter.save();
    painter.setTransform(QTransform());
    const QTransform base = painter.deviceTransform();
    image.setDevicePixelRatio(base.m11());
    painter.drawImage(base.inverted().map(QPointF(devicePixel)), image);
    painter.restore();
}

}  // namespace vanto
