#include "Features/Common/ChipPicture.h"

#include <cmath>
#include <optional>

#include <QPainter>
#include <QTransform>

#include "Features/Common/DevicePixels.h"

namespace vanto {

QSize ChipPicture::paint(QPainter& painter, QPointF topLeft, const ChipLook& look, const QString& text) {
    const QTransform toDevice = painter.deviceTransform();
    const std::optional<double> upright = uprightScale(toDevice);
    if (!upright) {
        // Turned or stretched: drawn directly.
        const QSize size = look.sizeFor(text);
        look.paint(painter, QRectF(topLeft, size), text);
        return size;
    }
    const double scale = *upright;
    const auto [whole, fraction] = devicePlace(toDevice, topLeft);
    if (image_.isNull() || !(look == look_) || text != text_ || scale != scale_ || fraction != fraction_) {
        look_ = look;
        text_ = text;
        scale_ = scale;
        fraction_ = fraction;
        size_ = look.sizeFor(text);
        // One device pixel more each way for the fraction and the antialiased edge.
        image_ = QImage(static_cast<int>(std::ceil(size_.width() * scale)) + 2,
                        static_cast<int>(std::ceil(size_.height() * scale)) + 2, QImage::Format_ARGB32_Premultiplied);
        image_.fill(Qt::transparent);
        if (const QPaintDevice* target = painter.device()) {  // sizes given in points convert alike
            image_.setDotsPerMeterX(qRound(target->logicalDpiX() / 0.0254));
            image_.setDotsPerMeterY(qRound(target->logicalDpiY() / 0.0254));
        }
        QPainter picture(&image_);
        picture.setRenderHints(painter.renderHints());
        picture.translate(fraction);
        picture.scale(scale, scale);
        look.paint(picture, QRectF(QPointF(0, 0), size_), text);
        ++renderCount_;
    }
    // At the whole device pixel below the chip's corner: the fraction is in the picture.
    drawOnDevicePixels(painter, image_, whole);
    return size_;
}

}  // namespace vanto
