/*
 * Paints a card as one rounded path, filled and then outlined with a one-pixel stroke that starts
 * as the hairline grey. column and row install the content layout with the padding as equal
 * margins on all four sides.
 */
#include "Features/Common/CardSurface.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Features/Common/Color.h"
#include "Features/Common/Text.h"

namespace vanto {

CardSurface::CardSurface(int paddingPixels, const QColor& fill, double cornerRadiusPixels, QWidget* parent)
    : QWidget(parent),
      padding_(paddingPixels),
      fill_(fill),
      radius_(cornerRadiusPixels),
      stroke_(Color::hex(palette::hairline)) {}

QVBoxLayout* CardSurface::column(int spacing) {
    return columnLayout(this, spacing, QMargins(padding_, padding_, padding_, padding_));
}

QHBoxLayout* CardSurface::row(int spacing) {
    return rowLayout(this, spacing, QMargins(padding_, padding_, padding_, padding_));
}

void CardSurface::setStroke(const QColor& stroke) {
    stroke_ = stroke;
    // Repaints so the new stroke colour shows at once.
    update();
}

void CardSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel keeps the one-pixel stroke, which is centred on the path, inside
    // the widget and on whole pixels.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(outline, radius_, radius_);
    // The fill goes first so the stroke is drawn over its edge.
    painter.fillPath(path, fill_);
    painter.setPen(QPen(stroke_, 1));
    painter.drawPath(path);
}

}  // namespace vanto
