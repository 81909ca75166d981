#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

#include "Features/Common/PlainButton.h"

class QPainter;

namespace vanto {

/// A chip painted over a live picture on every frame, though its text changes far less often.
/// Laying out and drawing the text each frame is most of a chip's cost: here the chip is drawn
/// once into a picture in device pixels, at the same fraction of a pixel as it would be drawn
/// directly, and the picture is drawn 1:1 while the look, the text and the chip's place on the
/// device's pixel grid stay the same. Keep one per chip.
class ChipPicture {
public:
    /// Draws the chip with its top-left corner at `topLeft` in the painter's coordinates and
    /// returns its size (`look.sizeFor(text)`).
    QSize paint(QPainter& painter, QPointF topLeft, const ChipLook& look, const QString& text);

    /// How many times the picture was drawn anew (tests).
    int renderCount() const { return renderCount_; }

private:
    ChipLook look_;
    QString text_;
    QSize size_;
    double scale_ = 0;
    QPointF fraction_;
    QImage image_;
    int renderCount_ = 0;
};

}  // namespace vanto
