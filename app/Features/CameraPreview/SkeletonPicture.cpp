#include "Features/CameraPreview/SkeletonPicture.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "Features/CameraPreview/PremultipliedPixel.h"
#include "Features/Common/DevicePixels.h"

namespace vanto {

namespace {

/// How much of the interval [lower, upper] a pixel centred at `at` (one wide) covers, 0–1.
inline double overlap(double at, double lower, double upper) {
    return std::clamp(std::min(at + 0.5, upper) - std::max(at - 0.5, lower), 0.0, 1.0);
}

inline std::uint8_t coverageByte(double coverage) { return static_cast<std::uint8_t>(coverage * 255 + 0.5); }

std::uint32_t premultiplied(const QColor& color) {
    const QRgb rgb = color.rgba();
    const std::uint32_t alpha = static_cast<std::uint32_t>(qAlpha(rgb));
    return scaledPixel(rgb | 0xFF000000u, alpha) | (alpha << 24);
}

/// Narrows [low, high] to the x for which |slope · x + offset| ≤ limit; false when no x is left.
inline bool narrowRun(double& low, double& high, double slope, double offset, double limit) {
    if (std::abs(slope) < 1e-12) return std::abs(offset) <= limit;
    const double a = (-limit - offset) / slope;
    const double b = (limit - offset) / slope;
    low = std::max(low, std::min(a, b));
    high = std::min(high, std::max(a, b));
    return low <= high;
}

/// A shape in device pixels.
struct Segment {
    QPointF start;
    double dx = 0, dy = 0;  // unit direction
    double length = 0;
    double halfWidth = 0;
};

/// The pixels (whole, within `size`) that the box from `low` to `high` touches.
struct PixelSpan {
    int left, top, right, bottom;  // right and bottom excluded
};

PixelSpan pixelsTouched(QPointF low, QPointF high, QSize size) {
    return {std::max(0, static_cast<int>(std::floor(low.x()))), std::max(0, static_cast<int>(std::floor(low.y()))),
            std::min(size.width(), static_cast<int>(std::ceil(high.x()))),
            std::min(size.height(), static_cast<int>(std::ceil(high.y())))};
}

}  // namespace

void SkeletonPicture::render(const SkeletonShapes& shapes, const QTransform& toDevice) {
    const double scale = std::sqrt(std::abs(toDevice.determinant()));
    // The bones in device pixels, square ends made part of the segment.
    std::vector<Segment> bones;
    bones.reserve(shapes.bones.size());
    const double halfWidth = shapes.boneWidth * scale / 2;
    for (const QLineF& bone : shapes.bones) {
        const QPointF a = toDevice.map(bone.p1());
        const QPointF b = toDevice.map(bone.p2());
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (length < 1e-9 || halfWidth <= 0) continue;
        Segment segment{a, (b.x() - a.x()) / length, (b.y() - a.y()) / length, length, halfWidth};
        if (shapes.squareBoneEnds) {
            segment.start -= QPointF(segment.dx, segment.dy) * halfWidth;
            segment.length += 2 * halfWidth;
        }
        bones.push_back(segment);
    }
    std::vector<SkeletonShapes::Mark> marks;
    marks.reserve(shapes.marks.size());
    for (const SkeletonShapes::Mark& mark : shapes.marks) {
        marks.push_back({toDevice.map(mark.centre), mark.radius * scale, mark.width * scale, mark.color});
    }

    // The pixels anything touches: a segment's corners lie within its half width (times √2 for
    // square ends, already in its length) of its ends.
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    const auto include = [&](QPointF point, double reach) {
        left = std::min(left, point.x() - reach);
        top = std::min(top, point.y() - reach);
        right = std::max(right, point.x() + reach);
        bottom = std::max(bottom, point.y() + reach);
    };
    for (const Segment& bone : bones) {
        include(bone.start, bone.halfWidth);
        include(bone.start + QPointF(bone.dx, bone.dy) * bone.length, bone.halfWidth);
    }
    for (const SkeletonShapes::Mark& mark : marks) include(mark.centre, mark.radius + mark.width / 2);
    if (!(left < right && top < bottom)) {
        image_ = QImage();
        return;
    }
    origin_ = QPoint(static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)));
    const QSize size(static_cast<int>(std::ceil(right)) - origin_.x(), static_cast<int>(std::ceil(bottom)) - origin_.y());
    const std::size_t count = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
    // The pixels live in `pixels_`, reused from frame to frame; the picture only points at them.
    pixels_.assign(count, 0);
    image_ = QImage(reinterpret_cast<uchar*>(pixels_.data()), size.width(), size.height(), size.width() * 4,
                    QImage::Format_ARGB32_Premultiplied);
    const QPointF shift(origin_);

    // Bones first, each over those before it (where they cross or fold onto each other the
    // white shows stronger, as with QPainter, which fills each line as a shape of its own).
    const std::uint32_t boneColor = premultiplied(shapes.boneColor);
    for (const Segment& bone : bones) {
        const QPointF start = bone.start - shift;
        const QPointF end = start + QPointF(bone.dx, bone.dy) * bone.length;
        const double reach = bone.halfWidth + 0.5;
        const PixelSpan span = pixelsTouched(QPointF(std::min(start.x(), end.x()) - reach, std::min(start.y(), end.y()) - reach),
                                             QPointF(std::max(start.x(), end.x()) + reach, std::max(start.y(), end.y()) + reach),
                                             size);
        for (int y = span.top; y < span.bottom; ++y) {
            std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * size.width();
            const double cy = y + 0.5 - start.y();
            // Only the pixels whose centres lie within reach across and half a pixel past the
            // ends along can be touched; on this row they form one run.
            double low = -INFINITY, high = INFINITY;
            const bool crosses = narrowRun(low, high, bone.dy, -cy * bone.dx, reach) &&
                                 narrowRun(low, high, bone.dx, cy * bone.dy - bone.length / 2, bone.length / 2 + 0.5);
            if (!crosses) continue;
            const int first = std::max(span.left, static_cast<int>(std::floor(low + start.x() - 0.5)));
            const int last = std::min(span.right, static_cast<int>(std::ceil(high + start.x() - 0.5)) + 1);
            for (int x = first; x < last; ++x) {
                const double cx = x + 0.5 - start.x();
                const double along = cx * bone.dx + cy * bone.dy;
                const double across = cx * bone.dy - cy * bone.dx;
                const std::uint8_t coverage =
                    coverageByte(overlap(across, -bone.halfWidth, bone.halfWidth) * overlap(along, 0, bone.length));
                if (coverage) row[x] = sourceOver(scaledPixel(boneColor, coverage), row[x]);
            }
        }
    }

    // Then each mark over them, in order: a disc covers what lies within its radius, a ring what
    // lies within half its width of its circle.
    for (const SkeletonShapes::Mark& mark : marks) {
        const QPointF centre = mark.centre - shift;
        const double inner = mark.width > 0 ? mark.radius - mark.width / 2 : -INFINITY;
        const double outer = mark.width > 0 ? mark.radius + mark.width / 2 : mark.radius;
        const PixelSpan span = pixelsTouched(centre - QPointF(outer + 0.5, outer + 0.5),
                                             centre + QPointF(outer + 0.5, outer + 0.5), size);
        const std::uint32_t color = premultiplied(mark.color);
        for (int y = span.top; y < span.bottom; ++y) {
            std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * size.width();
            const double cy = y + 0.5 - centre.y();
            for (int x = span.left; x < span.right; ++x) {
                const double cx = x + 0.5 - centre.x();
                const std::uint8_t coverage = coverageByte(overlap(std::sqrt(cx * cx + cy * cy), inner, outer));
                if (coverage) row[x] = sourceOver(scaledPixel(color, coverage), row[x]);
            }
        }
    }
}

void SkeletonPicture::paint(QPainter& painter, const SkeletonShapes& shapes) {
    const QTransform toDevice = painter.deviceTransform();
    if (!uprightScale(toDevice)) {
        // Turned or stretched: drawn in the painter's own units, and transformed as a picture.
        render(shapes, QTransform());
        if (!image_.isNull()) painter.drawImage(QPointF(origin_), image_);
        return;
    }
    render(shapes, toDevice);
    if (image_.isNull()) return;
    drawOnDevicePixels(painter, image_, origin_);
}

}  // namespace vanto
