#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "Camera/CameraFrameProvider.h"

namespace vanto {

/// The live camera picture, mirrored like a looking-glass and scaled to fill the view with its
/// aspect ratio kept (the overflow cut off equally on both sides). It shows the newest frame of
/// the camera's preview tap while it is visible; while capture is stopped the last picture stays.
///
/// Each new frame is scaled and mirrored once, when it is first painted, straight from the
/// camera's buffer into a picture of the view's size in device pixels, which is then drawn 1:1.
/// Nothing is scaled while the view is hidden or its window minimized.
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
    /// The size of the newest frame taken (empty before the first).
    QSize frameSize() const { return frame_.isValid() ? QSize(frame_.width, frame_.height) : QSize(); }
    /// The picture last drawn: the newest frame mirrored and aspect-filled at the view's size in
    /// device pixels, corners cut when rounded; null until a frame has been painted.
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

    /// A BGRA frame mirrored and aspect-filled into a picture of `target` pixels (premultiplied
    /// ARGB, opaque), sampled in one pass: each target pixel is the mean of the block of frame
    /// pixels it covers (a single pixel when the frame is enlarged).
    static QImage scaledMirroredImage(const PixelBuffer& buffer, QSize target);
    /// Where a picture of `image` size is drawn to fill `view`: centred, aspect kept, overflowing.
    static QRectF aspectFillRect(QSizeF image, QSizeF view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// Makes `picture_` from the newest frame for a target of `pixels` at `ratio`, unless it is
    /// already that.
    void preparePicture(QSize pixels, double ratio);
    /// Cuts the rounded corners out of `picture_` (transparent outside the curve, blended on it).
    void cutCorners(double ratio);

    FrameSource source_;
    QTimer timer_;
    PixelBuffer frame_;
    std::optional<std::uint64_t> shownSequence_;
    QImage picture_;
    bool pictureCurrent_ = false;
    /// Coverage of the corner pixels that the rounded shape does not cover fully, made once per
    /// picture size and radius: (pixel index, coverage 0–255).
    std::vector<std::pair<int, std::uint8_t>> cornerCoverage_;
    QSize cornerCoverageSize_;
    double cornerCoverageRadius_ = 0;
    double cornerRadius_ = 0;
    bool autoRefresh_ = true;
};

}  // namespace vanto
