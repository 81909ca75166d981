#include "Features/CameraPreview/CameraVideoFeedView.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "Camera/CameraManager.h"

namespace vanto {

CameraVideoFeedView::CameraVideoFeedView(QWidget* parent)
    : CameraVideoFeedView([] { return CameraManager::shared().latestPreviewFrame(); }, parent) {}

CameraVideoFeedView::CameraVideoFeedView(FrameSource source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setInterval(kRefreshIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (refreshFrame()) update();
    });
}

QImage CameraVideoFeedView::mirroredImage(const PixelBuffer& buffer) {
    if (!buffer.isValid()) return {};
    // BGRA bytes are Qt's 32-bit ARGB on a little-endian machine; the view keeps the frame's pixels.
    const QImage frame(buffer.pixels->data(), buffer.width, buffer.height, static_cast<qsizetype>(buffer.bytesPerRow),
                       QImage::Format_ARGB32);
    return frame.mirrored(true, false);
}

QRectF CameraVideoFeedView::aspectFillRect(QSizeF image, QSizeF view) {
    if (image.isEmpty()) return QRectF(QPointF(0, 0), view);
    const double scale = std::max(view.width() / image.width(), view.height() / image.height());
    const QSizeF scaled = image * scale;
    return {(view.width() - scaled.width()) / 2, (view.height() - scaled.height()) / 2, scaled.width(),
            scaled.height()};
}

bool CameraVideoFeedView::refreshFrame() {
    const std::optional<PreviewFrame> frame = source_ ? source_() : std::nullopt;
    if (!frame || (shownSequence_ && *shownSequence_ == frame->sequence)) return false;
    QImage image = mirroredImage(frame->buffer);
    if (image.isNull()) return false;
    shownSequence_ = frame->sequence;
    picture_ = std::move(image);
    return true;
}

void CameraVideoFeedView::setAutoRefresh(bool enabled) {
    if (autoRefresh_ == enabled) return;
    autoRefresh_ = enabled;
    if (enabled && isVisible()) timer_.start();
    else timer_.stop();
}

void CameraVideoFeedView::setCornerRadius(double radius) {
    cornerRadius_ = radius > 0 ? radius : 0;
    setAttribute(Qt::WA_OpaquePaintEvent, cornerRadius_ == 0);
    update();
}

void CameraVideoFeedView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = picture_.isNull() ? QRectF() : aspectFillRect(picture_.size(), size());
    if (cornerRadius_ == 0) {
        painter.fillRect(rect(), Qt::black);
        if (picture_.isNull()) return;
        painter.setClipRect(rect());
        painter.drawImage(target, picture_);
        return;
    }
    // Rounded corners: the picture fills a rounded shape as its brush, so the edge is smooth.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(shape, Qt::black);
    if (picture_.isNull()) return;
    QBrush brush(picture_);
    brush.setTransform(QTransform::fromTranslate(target.x(), target.y())
                           .scale(target.width() / picture_.width(), target.height() / picture_.height()));
    painter.fillPath(shape, brush);
}

void CameraVideoFeedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (refreshFrame()) update();
    if (autoRefresh_) timer_.start();
}

void CameraVideoFeedView::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

}  // namespace vanto
