#pragma once

#include <cstdint>
#include <vector>

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QTransform>

class QPainter;

namespace vanto {

/// What a drawn hand skeleton is made of, in the painter's coordinates: the bones, all in one
/// pen, then the marks (joint dots, a reticle), each drawn over those before it in the order given.
struct SkeletonShapes {
    /// A filled disc (`width` 0) or a ring of that line width centred on the circle.
    struct Mark {
        QPointF centre;
        double radius = 0;
        double width = 0;
        QColor color;
    };

    std::vector<QLineF> bones;
    QColor boneColor;
    double boneWidth = 0;
    /// Flat ends, or square ends reaching half the width past each joint.
    bool squareBoneEnds = false;
    std::vector<Mark> marks;
};

/// Draws a hand skeleton over a live picture every frame, without QPainter's rasterizer: it
/// hands each larger antialiased fill to the shared thread pool and waits for it, which costs the
/// interface thread more than the drawing. Here every shape is rasterized on the calling thread
/// into a premultiplied picture of the skeleton's bounds in device pixels (each pixel covered by
/// the part of it that lies in the shape, estimated from its centre's distance to the shape's
/// edges; each shape blended over those before it), which is then drawn 1:1 at a
/// whole device pixel. Keep one per view: the picture's memory is reused from frame to frame.
class SkeletonPicture {
public:
    SkeletonPicture() = default;
    SkeletonPicture(const SkeletonPicture&) = delete;
    SkeletonPicture& operator=(const SkeletonPicture&) = delete;

    /// Rasterizes `shapes` placed on the device by `toDevice` (a translation and an equal scale
    /// across and down; the scale multiplies widths and radii too).
    void render(const SkeletonShapes& shapes, const QTransform& toDevice);
    /// Rasterizes `shapes` for the painter's device and draws the picture with it.
    void paint(QPainter& painter, const SkeletonShapes& shapes);

    /// The last picture rendered (null when nothing was drawn), and where its top-left pixel lies
    /// on the device.
    const QImage& image() const { return image_; }
    QPoint origin() const { return origin_; }

private:
    /// Points at `pixels_`.
    QImage image_;
    std::vector<std::uint32_t> pixels_;
    QPoint origin_;
};

}  // namespace vanto
