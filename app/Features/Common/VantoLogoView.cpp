/*
 * Draws the application logo from an image that is looked up at every paint, falling back to a
 * drawn mark when no image loads. `paintLogo` does all the drawing and is static, so other
 * painters can reuse it; `paintEvent` only calls it with the view's size and radius. The drop
 * shadow, when asked for, is a graphics effect set once in the constructor.
 */
#include "Features/Common/VantoLogoView.h"

#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

#include "Features/Common/Color.h"
#include "Features/Common/Resources.h"
#include "Features/Common/SymbolIcon.h"

namespace vanto {

namespace {

constexpr double kShadowBlurPixels = 12;  // a blur of radius 6
constexpr double kShadowOffsetYPixels = 3;
constexpr double kShadowOpacity = 0.12;
constexpr double kMarkSymbolRatio = 0.48;

// A function-local static, made on first use and shared by every view; the setter changes it for
// every later lookup.
QString& bundleResource() {
    static QString path = ":/AppLogo.png";
    return path;
}

}  // namespace

VantoLogoView::VantoLogoView(double size, std::optional<double> cornerRadius, bool showShadow, QWidget* parent)
    : QWidget(parent),
      size_(size),
      cornerRadius_(cornerRadius.value_or(size * kDefaultCornerRatio)),
      showShadow_(showShadow) {
    // The widget is sized in whole pixels, while painting keeps the fractional `size_`.
    const int side = qRound(size);
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    if (showShadow_) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(kShadowBlurPixels);
        shadow->setOffset(0, kShadowOffsetYPixels);
        // 0.12 of 255 is 30.6, which rounds to alpha 31.
        shadow->setColor(QColor(0, 0, 0, qRound(255 * kShadowOpacity)));
        setGraphicsEffect(shadow);
    }
}

QString VantoLogoView::bundleResourcePath() { return bundleResource(); }
void VantoLogoView::setBundleResourcePath(const QString& path) { bundleResource() = path; }

QImage VantoLogoView::loadLogoImage() {
    initializeResources();
    QImage image(bundleResource());
    if (!image.isNull()) return image;
    image = QImage(QDir::currentPath() + "/Resources/AppLogo.png");
    return image;
}

void VantoLogoView::paintLogo(QPainter& painter, const QRectF& rect, double cornerRadius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(rect, cornerRadius, cornerRadius);
    const QImage image = loadLogoImage();
    if (!image.isNull()) {
        painter.setClipPath(clip);
        // Fits the whole image inside the rect and centres it: a 200×100 image in a 64×64 rect
        // becomes 64×32, drawn 16 px from the top.
        const QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(rect.center().x() - fitted.width() / 2, rect.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.drawImage(target, image);
    } else {
        painter.fillPath(clip, Color::hex("171717"));
        // The mark's symbol is 0.48 of the width, centred: 30.72 px in a 64 px logo.
        const double symbolSide = rect.width() * kMarkSymbolRatio;
        const QRectF symbolRect(rect.center().x() - symbolSide / 2, rect.center().y() - symbolSide / 2, symbolSide,
                                symbolSide);
        SymbolIcon::paint(painter, symbolRect, "hand.tap.fill", Qt::white);
    }
    painter.restore();
}

void VantoLogoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLogo(painter, QRectF(0, 0, size_, size_), cornerRadius_);
}

}  // namespace vanto
