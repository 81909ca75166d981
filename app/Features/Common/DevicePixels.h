#pragma once

#include <optional>

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>

class QPainter;
class QTransform;

namespace vanto {

// Pictures made in the device's own pixels and drawn 1:1: what is drawn over a live picture on
// every frame is made once (or on the calling thread) this way instead of through QPainter's
// rasterizer each time.

/// The device's scale when `toDevice` only moves and scales equally across and down, the one
/// case such pictures are made for; none when it turns, shears, flips or stretches.
std::optional<double> uprightScale(const QTransform& toDevice);

/// Where a point of the painter's coordinates lies on the device: the whole pixel at or before
/// it, and how far past that pixel's corner it lies (0 to 1 each way).
struct DevicePlace {
    QPoint whole;
    QPointF fraction;
};
DevicePlace devicePlace(const QTransform& toDevice, QPointF point);

/// Draws `source` of `image` (all of it when empty), made in the device's own pixels,
/// untransformed and pixel for pixel with its top-left pixel on `devicePixel`: the painter's base
/// transform (the device's scale and where the widget lies on it) only places it, and no
/// scaling or filtering runs. Sets the image's device pixel ratio to the device's.
void drawOnDevicePixels(QPainter& painter, QImage& image, QPoint devicePixel, const QRect& source = QRect());

}  // namespace vanto
