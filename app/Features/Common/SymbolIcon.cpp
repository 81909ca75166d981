#include "Features/Common/SymbolIcon.h"

#include <map>
#include <string>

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

}  // namespace

QString SymbolIcon::resourcePath(std::string_view symbol) {
    const auto& table = symbolTable();
    const auto found = table.find(symbol);
    return found == table.end() ? QString() : found->second;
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
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(symbol));
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // The icons are drawn in one colour: keep their coverage, paint it in the tint.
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
