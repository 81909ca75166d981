#include "Features/Pointer/PointerOverlayView.h"

#include <cmath>

#include <QPainter>
#include <QRadialGradient>

#include "Features/Common/Color.h"
#include "Features/Pointer/PointerViewModel.h"

namespace vanto {

namespace {

constexpr int kSpringDurationMs = 500;
constexpr double kSpringResponseSeconds = 0.2;
constexpr double kSpringDampingFraction = 0.65;

/// A damped spring from 0 to 1 (response 0.2 s, damping fraction 0.65) over the animation's 0.5 s.
qreal springProgress(qreal progress) {
    const double t = progress * kSpringDurationMs / 1000.0;
    const double omega = 2 * M_PI / kSpringResponseSeconds;
    const double zeta = kSpringDampingFraction;
    const double omegaDamped = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * t);
    if (progress >= 1) return 1;
    return 1 - decay * (std::cos(omegaDamped * t) + zeta * omega / omegaDamped * std::sin(omegaDamped * t));
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

void fillDisc(QPainter& painter, double diameter, const QColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(0, 0), diameter / 2, diameter / 2);
}

void strokeRing(QPainter& painter, double diameter, double lineWidth, const QColor& color) {
    painter.setPen(QPen(color, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(0, 0), diameter / 2, diameter / 2);
}

/// A disc whose edge is blurred over `blurRadius` pixels on either side.
void fillBlurredDisc(QPainter& painter, double diameter, double blurRadius, const QColor& color) {
    const double radius = diameter / 2;
    const double outer = radius + blurRadius;
    QRadialGradient gradient(QPointF(0, 0), outer);
    gradient.setColorAt(0, color);
    gradient.setColorAt(std::max(0.0, (radius - blurRadius) / outer), color);
    gradient.setColorAt(radius / outer, withAlpha(color, 0.5));
    gradient.setColorAt(1, withAlpha(color, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(0, 0), outer, outer);
}

void paintVisionProRing(QPainter& painter, double s, const QColor& c) {
    // Shadow of the ring and its faint disc, in the theme colour.
    const double shadowRadius = 4;
    const double outer = s / 2 + shadowRadius + 1.1;
    QRadialGradient shadow(QPointF(0, 0), outer);
    const QColor ringShadow = withAlpha(c, 0.35 * 0.85);
    const QColor discShadow = withAlpha(c, 0.35 * 0.12);
    shadow.setColorAt(0, discShadow);
    shadow.setColorAt(std::max(0.0, (s / 2 - shadowRadius) / outer), discShadow);
    shadow.setColorAt((s / 2) / outer, ringShadow);
    shadow.setColorAt(1, withAlpha(c, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(QPointF(0, 0), outer, outer);

    fillDisc(painter, s, QColor(255, 255, 255, qRound(255 * 0.12)));
    strokeRing(painter, s, 2.2, withAlpha(c, 0.85));
    fillDisc(painter, s * 0.28, c);
}

void paintGlowHalo(QPainter& painter, double s, const QColor& c) {
    fillBlurredDisc(painter, s * 1.4, 6, withAlpha(c, 0.35));
    fillDisc(painter, s * 0.45, c);
}

void paintLaserDot(QPainter& painter, double s, const QColor& c) {
    strokeRing(painter, s * 0.65, 1.2, QColor(0, 0, 0, qRound(255 * 0.5)));
    fillDisc(painter, s * 0.45, c);
}

void paintPrecisionCrosshair(QPainter& painter, double s, const QColor& c) {
    strokeRing(painter, s * 0.75, 1.0, withAlpha(c, 0.5));
    constexpr double kBarThickness = 1.5;
    const double length = s * 0.35;
    const double offset = s * 0.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(c);
    painter.drawRect(QRectF(-kBarThickness / 2, -offset - length / 2, kBarThickness, length));  // top
    painter.drawRect(QRectF(-kBarThickness / 2, offset - length / 2, kBarThickness, length));   // bottom
    painter.drawRect(QRectF(-offset - length / 2, -kBarThickness / 2, length, kBarThickness));  // left
    painter.drawRect(QRectF(offset - length / 2, -kBarThickness / 2, length, kBarThickness));   // right
}

}  // namespace

PointerOverlayView::PointerOverlayView(PointerViewModel& model, QWidget* parent) : QWidget(parent), model_(&model) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    displayedScale_ = model.isPinched() ? kPinchedScale : 1.0;
    pinchAnimation_.setDuration(kSpringDurationMs);
    QEasingCurve spring;
    spring.setCustomType(springProgress);
    pinchAnimation_.setEasingCurve(spring);
    connect(&pinchAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        displayedScale_ = value.toDouble();
        update();
    });
    connect(&model, &PointerViewModel::isPinchedChanged, this, [this] {
        const double target = model_->isPinched() ? kPinchedScale : 1.0;
        if (pinchAnimation_.state() != QAbstractAnimation::Running && displayedScale_ == target) return;
        pinchAnimation_.stop();
        pinchAnimation_.setStartValue(displayedScale_);
        pinchAnimation_.setEndValue(target);
        pinchAnimation_.start();
    });
    connect(&model, &PointerViewModel::settingsChanged, this, [this] {
        resizeToSettings();
        update();
    });
    connect(&model, &PointerViewModel::rippleChanged, this, qOverload<>(&QWidget::update));
    resizeToSettings();
}

void PointerOverlayView::resizeToSettings() {
    const int side = qRound(model_->settings().size * kFrameRatio);
    if (size() != QSize(side, side)) setFixedSize(side, side);
}

void PointerOverlayView::paintPointer(QPainter& painter, QPointF center, const PointerSettings& settings,
                                      double scale, double rippleScale, double rippleOpacity) {
    const double s = settings.size;
    const QColor c = Color::hex(hexColor(settings.theme));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(center);
    painter.scale(scale, scale);
    painter.setOpacity(painter.opacity() * settings.opacity);
    if (settings.showClickRipple && rippleOpacity > 0) {
        strokeRing(painter, s * rippleScale, kRippleLineWidth, withAlpha(c, rippleOpacity));
    }
    switch (settings.style) {
    case CustomPointerStyle::visionProRing: paintVisionProRing(painter, s, c); break;
    case CustomPointerStyle::glowHalo: paintGlowHalo(painter, s, c); break;
    case CustomPointerStyle::laserDot: paintLaserDot(painter, s, c); break;
    case CustomPointerStyle::crosshair: paintPrecisionCrosshair(painter, s, c); break;
    }
    painter.restore();
}

void PointerOverlayView::paintEvent(QPaintEvent*) {
    if (!model_) return;
    QPainter painter(this);
    paintPointer(painter, QRectF(rect()).center(), model_->settings(), displayedScale_, model_->rippleScale(),
                 model_->rippleOpacity());
}

}  // namespace vanto
