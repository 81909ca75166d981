#include "Features/Common/RoundedOutline.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QPainter>
#include <QPainterPath>

#include "Features/Common/DevicePixels.h"

namespace vanto {

void RoundedOutline::stroke(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color_, 1));
    painter.setBrush(Qt::NoBrush);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius_, cornerRadius_);
    painter.drawPath(outline);
    painter.restore();
}

void RoundedOutline::paint(QPainter& painter, QSizeF size) {
    const QTransform toDevice = painter.deviceTransform();
    const std::optional<double> upright = uprightScale(toDevice);
    if (!upright) {
        stroke(painter, size);
        return;
    }
    // The picture starts at the whole device pixel at or before the outline's corner; the
    // outline is stroked into it at the same fraction of a pixel as on the device.
    const double ratio = *upright;
    const auto [start, phase] = devicePlace(toDevice, QPointF(0, 0));
    const QSize pixels(static_cast<int>(std::ceil(size.width() * ratio + phase.x())),
                       static_cast<int>(std::ceil(size.height() * ratio + phase.y())));
    if (pixels.isEmpty()) return;
    if (baked_.size() != pixels || bakedRatio_ != ratio || bakedPhase_ != phase) {
        baked_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        baked_.fill(Qt::transparent);
        QPainter bakedPainter(&baked_);
        bakedPainter.setTransform(QTransform::fromTranslate(phase.x(), phase.y()).scale(ratio, ratio));
        stroke(bakedPainter, size);
        bakedRatio_ = ratio;
        bakedPhase_ = phase;
    }
    // The line lies within the corner radius and a pixel of the edges; the rest is empty.
    const int w = pixels.width(), h = pixels.height();
    const int rows = static_cast<int>(std::ceil((cornerRadius_ + 1) * ratio)) + 1;
    const int columns = static_cast<int>(std::ceil(ratio)) + 2;
    const int top = std::min(rows, h / 2), bottom = std::min(rows, h - top);
    const int left = std::min(columns, w / 2), right = std::min(columns, w - left);
    const QRect strips[] = {{0, 0, w, top}, {0, h - bottom, w, bottom}, {0, top, left, h - top - bottom},
                            {w - right, top, right, h - top - bottom}};
    for (const QRect& strip : strips) {
        if (!strip.isEmpty()) drawOnDevicePixels(painter, baked_, start + strip.topLeft(), strip);
    }
}

}  // namespace vanto
