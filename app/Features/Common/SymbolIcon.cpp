#include "Features/Common/SymbolIcon.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "Features/Common/Resources.h"

namespace vanto {

namespace {

const std::map<std::string, QString, std::less<>>& symbolTable() {
    static const std::map<std::string, QString, std::less<>> table = [] {
        initializeResources();
        std::map<std::string, QString, std::less<>> entries;
        QFile file(":/icons/icons.txt");
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return entries;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith('#')) continue;
            const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
            if (fields.size() < 2) continue;
            entries.emplace(fields[0].toStdString(), ":/icons/" + fields[1]);
        }
        return entries;
    }();
    return table;
}

/// Symbols that the icon set has no file for, drawn from two that it has: a glyph cut out of a
/// disc ("…circle.fill"), or an outline whose inside is filled ("…fill").
struct ComposedSymbol {
    std::string_view symbol;
    std::string_view base;
    /// The glyph cut out of the base, centred, at `glyphScale` of its side; none: the base is filled.
    std::string_view glyph;
    double glyphScale = 0;
};

constexpr ComposedSymbol kComposedSymbols[] = {
    {"xmark.circle.fill", "circle.fill", "xmark", 0.62},
    {"arrow.triangle.2.circlepath.circle.fill", "circle.fill", "arrow.triangle.2.circlepath", 0.7},
    {"hand.tap.fill", "hand.tap", {}, 0},
};

const ComposedSymbol* composed(std::string_view symbol) {
    for (const ComposedSymbol& entry : kComposedSymbols) {
        if (entry.symbol == symbol) return &entry;
    }
    return nullptr;
}

/// The icon set's lines are 2 units wide on a 24-unit grid.
constexpr double kGridUnits = 24;
constexpr double kStrokeUnits = 2;
/// Lines are drawn at least this many pixels wide: at 11 pixels a 2-unit line would be under one
/// pixel, a grey smear on a 1x screen.
constexpr double kMinimumStrokePixels = 1.25;
/// A glyph cut out of a disc keeps wider lines, so that a small badge still shows it (at 18 pixels
/// a 2-unit line of a shrunken glyph is under one pixel).
constexpr double kCutOutMinimumStrokePixels = 1.6;
/// An outline's inside is found with lines this much wider, so that small gaps between its
/// strokes (where the thumb meets the finger) close.
constexpr double kFillExtraStrokeUnits = 0.6;

/// The line width, in grid units, that keeps lines `minimumPixels` wide in a square of `pixels`.
double strokeUnitsFor(double pixels, double minimumPixels) {
    return std::max(kStrokeUnits, minimumPixels * kGridUnits / std::max(pixels, 1.0));
}

/// Draws the symbol's SVG file into `target` of `painter`, its lines `strokeUnits` wide.
void renderFile(QPainter& painter, const QRectF& target, std::string_view symbol, double strokeUnits) {
    QFile file(SymbolIcon::resourcePath(symbol));
    if (!file.open(QIODevice::ReadOnly)) return;
    QByteArray svg = file.readAll();
    if (strokeUnits != kStrokeUnits) {
        svg.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeUnits) + "\"");
    }
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) renderer.render(&painter, target);
}

/// Makes opaque, in `image`, the inside of the outline drawn in `outline`: the pixels that the
/// outside (what the border reaches through pixels under half coverage) does not reach and that
/// the outline's lines do not cover, grown by a pixel so that they meet the lines in `image`.
void fillInside(QImage& image, const QImage& outline) {
    const int width = outline.width();
    const int height = outline.height();
    const auto index = [width](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
    const auto clear = [&](int x, int y) { return qAlpha(outline.pixel(x, y)) < 128; };
    std::vector<char> outside(static_cast<std::size_t>(width) * height, 0);
    std::vector<QPoint> pending;
    const auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height || outside[index(x, y)] || !clear(x, y)) return;
        outside[index(x, y)] = 1;
        pending.emplace_back(x, y);
    };
    for (int x = 0; x < width; ++x) {
        visit(x, 0);
        visit(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        visit(0, y);
        visit(width - 1, y);
    }
    while (!pending.empty()) {
        const QPoint point = pending.back();
        pending.pop_back();
        visit(point.x() + 1, point.y());
        visit(point.x() - 1, point.y());
        visit(point.x(), point.y() + 1);
        visit(point.x(), point.y() - 1);
    }
    const auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && clear(x, y) && !outside[index(x, y)];
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (inside(x, y) || inside(x + 1, y) || inside(x - 1, y) || inside(x, y + 1) || inside(x, y - 1)) {
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
            }
        }
    }
}

/// The symbol's coverage in a square of `pixels`, in black.
QImage coverage(std::string_view symbol, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(0, 0, pixels, pixels);
    const ComposedSymbol* parts = composed(symbol);
    const double strokeUnits = strokeUnitsFor(pixels, kMinimumStrokePixels);
    if (!parts) {
        renderFile(painter, whole, symbol, strokeUnits);
    } else if (parts->glyph.empty()) {
        renderFile(painter, whole, parts->base, strokeUnits);
        painter.end();
        // The inside is found with wider lines, which close the outline's small gaps.
        QImage outline(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        outline.fill(Qt::transparent);
        QPainter outlinePainter(&outline);
        outlinePainter.setRenderHint(QPainter::Antialiasing);
        renderFile(outlinePainter, whole, parts->base, strokeUnits + kFillExtraStrokeUnits);
        outlinePainter.end();
        fillInside(image, outline);
    } else {
        renderFile(painter, whole, parts->base, strokeUnits);
        const double side = pixels * parts->glyphScale;
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        renderFile(painter, QRectF((pixels - side) / 2, (pixels - side) / 2, side, side), parts->glyph,
                   strokeUnitsFor(side, kCutOutMinimumStrokePixels));
    }
    return image;
}

}  // namespace

QString SymbolIcon::resourcePath(std::string_view symbol) {
    const auto& table = symbolTable();
    const auto found = table.find(symbol);
    return found == table.end() ? QString() : found->second;
}

bool SymbolIcon::exists(std::string_view symbol) {
    if (const ComposedSymbol* parts = composed(symbol)) {
        return exists(parts->base) && (parts->glyph.empty() || exists(parts->glyph));
    }
    return !resourcePath(symbol).isEmpty();
}

std::vector<std::string> SymbolIcon::names() {
    std::vector<std::string> result;
    for (const auto& entry : symbolTable()) result.push_back(entry.first);
    for (const ComposedSymbol& entry : kComposedSymbols) {
        if (std::find(result.begin(), result.end(), entry.symbol) == result.end()) result.emplace_back(entry.symbol);
    }
    std::sort(result.begin(), result.end());
    return result;
}

void SymbolIcon::paint(QPainter& painter, const QRectF& rect, std::string_view symbol, const QColor& tint) {
    // Drawn for the device's pixels, or for the painter's scale when it paints enlarged (pictures of widgets).
    const qreal deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal ratio = qMax(deviceRatio, painter.deviceTransform().m11());
    const int side = qMax(1, qRound(qMax(rect.width(), rect.height())));
    QPixmap image = pixmap(symbol, tint, side, ratio);
    const QRectF target(rect.center().x() - side / 2.0, rect.center().y() - side / 2.0, side, side);
    painter.drawPixmap(target, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

QPixmap SymbolIcon::pixmap(std::string_view symbol, const QColor& tint, int size, qreal devicePixelRatio) {
    QImage image = coverage(symbol, qMax(1, qRound(size * devicePixelRatio)));
    {
        // The icons are drawn in one colour: keep their coverage, paint it in the tint.
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon SymbolIcon::icon(std::string_view symbol, const QColor& tint, int size) {
    QIcon icon;
    icon.addPixmap(pixmap(symbol, tint, size, 1.0));
    icon.addPixmap(pixmap(symbol, tint, size, 2.0));
    return icon;
}

}  // namespace vanto
