#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace vanto {

/// A 1-pixel hairline around a rectangle with rounded corners, cheap to draw over a picture that
/// repaints every frame. QPainter strokes the whole rounded rectangle each time, however little
/// of it is repainted; this outline is stroked once per size and scale into a picture in device
/// pixels, and each paint draws only the strips of it that hold the line (the corners' rows at
/// the top and bottom, the columns between them at the sides) pixel for pixel.
class RoundedOutline {
public:
    RoundedOutline(QColor color, double cornerRadius) : color_(color), cornerRadius_(cornerRadius) {}

    /// Draws the outline around the rectangle from (0, 0) of `size`, in the painter's coordinates.
    void paint(QPainter& painter, QSizeF size);
    /// Strokes the outline directly, as `paint` draws it.
    void stroke(QPainter& painter, QSizeF size) const;

private:
    QColor color_;
    double cornerRadius_;
    /// The stroked outline at the last size, scale and fraction of a device pixel drawn.
    QImage baked_;
    double bakedRatio_ = 0;
    QPointF bakedPhase_;
};

}  // namespace vanto
