#pragma once

#include <QImage>
#include <QPoint>

class QPainter;

namespace vanto {

/// Draws `image`, made in the device's own pixels, untransformed and pixel for pixel with its
/// top-left pixel on `devicePixel`: the painter's base transform (the device's scale and where
/// the widget lies on it) only places it, and no scaling or filtering runs. Sets the image's
/// device pixel ratio to the device's.
void drawOnDevicePixels(QPainter& painter, QImage& image, QPoint devicePixel);

}  // namespace vanto
