#include "Features/CameraPreview/CameraVideoFeedView.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Camera/CameraManager.h"
#include "Features/CameraPreview/PremultipliedPixel.h"

namespace vanto {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kEvenBytes = 0x00FF00FFu;
/// The widest block of frame pixels averaged into one picture pixel: 16 × 16 sums of a byte
/// still fit the 16-bit lanes the sums are kept in.
constexpr int kLargestBlock = 16;

/// The mean of a `block` × `block` square of 32-bit pixels whose top-left pixel is `first`
/// (rows `stride` pixels apart), made opaque. Two colour bytes are summed per 32-bit lane.
template <int Block>
inline std::uint32_t blockMean(const std::uint32_t* first, std::size_t stride, int block) {
    const int side = Block > 0 ? Block : block;
    if (side == 1) return *first | kOpaque;
    std::uint32_t redBlue = 0, green = 0;
    for (int y = 0; y < side; ++y, first += stride) {
        for (int x = 0; x < side; ++x) {
            redBlue += first[x] & kEvenBytes;
            green += (first[x] >> 8) & 0xFFu;
        }
    }
    const std::uint32_t count = static_cast<std::uint32_t>(side * side);
    const std::uint32_t half = count / 2;
    const std::uint32_t blue = ((redBlue & 0xFFFFu) + half) / count;
    const std::uint32_t red = ((redBlue >> 16) + half) / count;
    return kOpaque | (red << 16) | (((green + half) / count) << 8) | blue;
}

template <int Block>
void sampleRows(const PixelBuffer& buffer, QImage& image, const std::vector<int>& columns,
                const std::vector<int>& rows, int block) {
    const std::size_t stride = buffer.bytesPerRow / 4;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* source = reinterpret_cast<const std::uint32_t*>(buffer.row(rows[y]));
        auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) out[x] = blockMean<Block>(source + columns[x], stride, block);
    }
}

#if defined(__SSE2__)
/// `sampleRows<2>` in two passes per picture row, with the same result: the two frame rows are
/// summed once across the columns in use (four 16-bit sums per pixel), then each picture pixel
/// adds two neighbouring sums. Most frames are sampled this way: a 1280 × 720 frame shrunk to a
/// card about 570 pixels wide.
void sampleRowsOfPairs(const PixelBuffer& buffer, QImage& image, const std::vector<int>& columns,
                       const std::vector<int>& rows) {
    const int width = image.width();
    // Columns are mirrored: the last picture pixel reads the leftmost pair.
    const int first = *std::min_element(columns.begin(), columns.end());
    const int end = *std::max_element(columns.begin(), columns.end()) + 2;
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(end - first) + 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi16(2);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* top = buffer.row(rows[y]) + static_cast<std::size_t>(first) * 4;
        const std::uint8_t* bottom = top + buffer.bytesPerRow;
        auto* sum = reinterpret_cast<std::uint8_t*>(sums.data());
        int i = 0;
        for (; i + 4 <= end - first; i += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i * 4));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i * 4));
            const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + i * 8), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + i * 8 + 16), high);
        }
        for (; i < end - first; ++i) {
            std::uint64_t pair = 0;
            for (int c = 0; c < 4; ++c) pair |= static_cast<std::uint64_t>(top[i * 4 + c] + bottom[i * 4 + c]) << (16 * c);
            sums[static_cast<std::size_t>(i)] = pair;
        }
        auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Two neighbouring column sums in one load (the vector has room for the last one's
            // neighbour): added, rounded, divided by 4 and packed back to bytes.
            const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums.data() + (columns[x] - first)));
            const __m128i total = _mm_add_epi16(_mm_add_epi16(two, _mm_srli_si128(two, 8)), rounding);
            const __m128i mean = _mm_packus_epi16(_mm_srli_epi16(total, 2), zero);
            out[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(mean, opaque)));
        }
    }
}
#endif

}  // namespace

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

QImage CameraVideoFeedView::scaledMirroredImage(const PixelBuffer& buffer, QSize target) {
    if (!buffer.isValid() || target.isEmpty() || buffer.bytesPerRow % 4 != 0) return {};
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    const QRectF shown = aspectFillRect(QSizeF(buffer.width, buffer.height), QSizeF(target));
    // Frame pixels per picture pixel, the same across and down.
    const double step = buffer.width / shown.width();
    const int block = std::clamp(static_cast<int>(std::lround(step)), 1,
                                 std::min({kLargestBlock, buffer.width, buffer.height}));
    // The block under each picture pixel's centre: mirrored across, so column 0 of the picture
    // reads the right end of the frame.
    std::vector<int> columns(static_cast<std::size_t>(target.width()));
    for (int x = 0; x < target.width(); ++x) {
        const double centre = buffer.width - (x + 0.5 - shown.x()) * step;
        columns[x] = std::clamp(static_cast<int>(std::floor(centre - block / 2.0)), 0, buffer.width - block);
    }
    std::vector<int> rows(static_cast<std::size_t>(target.height()));
    for (int y = 0; y < target.height(); ++y) {
        const double centre = (y + 0.5 - shown.y()) * step;
        rows[y] = std::clamp(static_cast<int>(std::floor(centre - block / 2.0)), 0, buffer.height - block);
    }
    switch (block) {
        case 1: sampleRows<1>(buffer, image, columns, rows, block); break;
#if defined(__SSE2__)
        case 2: sampleRowsOfPairs(buffer, image, columns, rows); break;
#else
        case 2: sampleRows<2>(buffer, image, columns, rows, block); break;
#endif
        default: sampleRows<0>(buffer, image, columns, rows, block); break;
    }
    return image;
}

QRectF CameraVideoFeedView::aspectFillRect(QSizeF image, QSizeF view) {
    if (image.isEmpty()) return QRectF(QPointF(0, 0), view);
    const double scale = std::max(view.width() / image.width(), view.height() / image.height());
    const QSizeF scaled = image * scale;
    return {(view.width() - scaled.width()) / 2, (view.height() - scaled.height()) / 2, scaled.width(),
            scaled.height()};
}

bool CameraVideoFeedView::refreshFrame() {
    std::optional<PreviewFrame> frame = source_ ? source_() : std::nullopt;
    if (!frame || !frame->buffer.isValid() || (shownSequence_ && *shownSequence_ == frame->sequence)) return false;
    // Only the buffer is kept (its pixels are shared): the picture is made when it is painted.
    shownSequence_ = frame->sequence;
    frame_ = std::move(frame->buffer);
    pictureCurrent_ = false;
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
    pictureCurrent_ = false;
    update();
}

void CameraVideoFeedView::preparePicture(QSize pixels, double ratio) {
    if (pictureCurrent_ && picture_.size() == pixels && picture_.devicePixelRatio() == ratio) return;
    picture_ = scaledMirroredImage(frame_, pixels);
    picture_.setDevicePixelRatio(ratio);
    if (cornerRadius_ > 0) cutCorners(ratio);
    pictureCurrent_ = true;
}

void CameraVideoFeedView::cutCorners(double ratio) {
    if (picture_.isNull()) return;
    const double radius = cornerRadius_ * ratio;
    if (cornerCoverageSize_ != picture_.size() || cornerCoverageRadius_ != radius) {
        // The rounded shape drawn once at this size; only its partly covered pixels are kept.
        QImage shape(picture_.size(), QImage::Format_Alpha8);
        shape.fill(0);
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(picture_.size())), radius, radius);
        painter.fillPath(path, Qt::black);
        painter.end();
        cornerCoverage_.clear();
        const int corner = std::min({static_cast<int>(std::ceil(radius)) + 1, shape.width(), shape.height()});
        const int width = shape.width(), height = shape.height();
        for (int y = 0; y < height; ++y) {
            if (y >= corner && y < height - corner) continue;
            const uchar* line = shape.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                if (x >= corner && x < width - corner) x = width - corner;
                if (line[x] != 255) cornerCoverage_.emplace_back(y * width + x, line[x]);
            }
        }
        cornerCoverageSize_ = picture_.size();
        cornerCoverageRadius_ = radius;
    }
    auto* pixels = reinterpret_cast<std::uint32_t*>(picture_.bits());
    for (const auto& [index, coverage] : cornerCoverage_) pixels[index] = scaledPixel(pixels[index], coverage);
}

void CameraVideoFeedView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!frame_.isValid()) {
        // No frame yet: a black backdrop in the view's shape.
        if (cornerRadius_ == 0) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
        painter.fillPath(shape, Qt::black);
        return;
    }
    // The picture is made at the size of the device painted on (a screen's scale, or a picture
    // this view is rendered into), so it is drawn pixel for pixel.
    const QTransform toDevice = painter.deviceTransform();
    const double ratio = toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0 && toDevice.m11() == toDevice.m22()
                             ? toDevice.m11()
                             : painter.device()->devicePixelRatioF();
    preparePicture(QSize(qRound(width() * ratio), qRound(height() * ratio)), ratio);
    painter.drawImage(QPointF(0, 0), picture_);
}

void CameraVideoFeedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (refreshFrame()) update();
    if (autoRefresh_) timer_.start();
}

void CameraVideoFeedView::hideEvent(QHideEvent* event) {
    // Also sent when the window is minimized.
    timer_.stop();
    QWidget::hideEvent(event);
}

}  // namespace vanto
