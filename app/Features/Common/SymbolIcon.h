#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace vanto {

/// The interface's icons, named by symbol ("play.fill", "hand.point.up.left"). Each symbol stands
/// for one SVG file of the bundled icon set (the table app/Resources/icons.txt), or is drawn from
/// two of them (a glyph cut out of a disc, an outline filled inside); icons are drawn in one
/// colour, the tint.
struct SymbolIcon {
    /// The resource path of the symbol's SVG file; empty for an unknown symbol and for one drawn
    /// from two others.
    static QString resourcePath(std::string_view symbol);
    static bool exists(std::string_view symbol);
    /// Every symbol that can be drawn, in name order.
    static std::vector<std::string> names();

    /// The symbol drawn in `tint` into a square of `size` device-independent pixels (transparent
    /// for an unknown symbol).
    static QPixmap pixmap(std::string_view symbol, const QColor& tint, int size, qreal devicePixelRatio = 1.0);
    static QIcon icon(std::string_view symbol, const QColor& tint, int size = 16);
    /// Draws the symbol in `tint`, fitted into `rect`.
    static void paint(QPainter& painter, const QRectF& rect, std::string_view symbol, const QColor& tint);
};

}  // namespace vanto
