#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "Camera/CameraFrameProvider.h"

namespace vanto {

/// The live camera picture, mirrored like a looking-glass and scaled to fill the view with its
/// aspect ratio kept (the overflow cut off equally on both sides). It shows the newest frame of
/// the camera's preview tap while it is visible; while capture is stopped the last picture stays.
class CameraVideoFeedView : public QWidget {
    Q_OBJECT
public:
    using FrameSource = std::function<std::optional<PreviewFrame>()>;
    static constexpr int kRefreshIntervalMs = 33;

    /// Reads the shared camera's preview tap.
    explicit CameraVideoFeedView(QWidget* parent = nullptr);
    CameraVideoFeedView(FrameSource source, QWidget* parent);

    /// Takes the newest frame when it is one not drawn yet; true when the picture changed.
    bool refreshFrame();
    /// The picture drawn: the newest frame, mirrored; null before the first frame.
    const QImage& picture() const { return picture_; }

    /// Whether the view looks for a new frame by itself every `kRefreshIntervalMs` while it is
    /// visible (the default). An owner that knows when frames arrive turns it off and calls
    /// `refreshFrame` itself.
    void setAutoRefresh(bool enabled);
    bool autoRefresh() const { return autoRefresh_; }

    /// Clips the picture to a rectangle with corners of that radius (0, the default: square
    /// corners); outside the corners the view shows what lies beneath it.
    void setCornerRadius(double radius);
    double cornerRadius() const { return cornerRadius_; }

    /// The mirrored picture of a BGRA frame.
    static QImage mirroredImage(const PixelBuffer& buffer);
    /// Where a picture of `image` size is drawn to fill `view`: centred, aspect kept, overflowing.
    static QRectF aspectFillRect(QSizeF image, QSizeF view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    FrameSource source_;
    QTimer timer_;
    QImage picture_;
    std::optional<std::uint64_t> shownSequence_;
    double cornerRadius_ = 0;
    bool autoRefresh_ = true;
};

}  // namespace vanto
