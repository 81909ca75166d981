/*
 * Paints the pointer figures with QPainter and animates the pinch contraction. paintPointer is
 * static and serves both the overlay panel and the settings preview: it centres, scales and fades
 * one figure of the chosen style, with the click ripple ring beneath it. FigurePainter carries the
 * solid or translucent choice into every layer, so soft layers are skipped and the rest forced
 * opaque in one place. The widget follows its PointerViewModel: settings resize and repaint it,
 * ripple changes repaint it, and pinch changes drive a QVariantAnimation whose custom spring
 * easing sets the scale drawn.
 */
#include "Features/Pointer/PointerOverlayView.h"

#include <cmath>

#include <QImage>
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
    // omega = 2π / 0.2 ≈ 31.4 rad/s. With zeta 0.65 the damped frequency is about 31.4 × 0.76 ≈
    // 23.9 rad/s.
    const double omega = 2 * M_PI / kSpringResponseSeconds;
    const double zeta = kSpringDampingFraction;
    const double omegaDamped = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * t);
    // At t = 0.5 s the decay is about e^-10.2 ≈ 0.00004, so snapping to exactly 1 at the end is
    // invisible.
    if (progress >= 1) return 1;
    // The underdamped step response overshoots. Its peak, near t ≈ 0.13 s, lies about 6.8 % past
    // the end value, so a release from 0.78 to 1.0 briefly reaches about 1.015.
    return 1 - decay * (std::cos(omegaDamped * t) + zeta * omega / omegaDamped * std::sin(omegaDamped * t));
}

QColor withAlpha(QColor color, double alpha) {
    // Scales the colour's existing alpha rather than replacing it: an opaque theme colour at 0.35
    // gives alpha 0.35, and 0.35 × 0.85 gives about 0.30.
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

/// Draws one figure's layers. Solid drawing skips the soft layers (shadows, blurs, faint fills)
/// and draws the others opaque.
class FigurePainter {
public:
    FigurePainter(QPainter& painter, bool solid) : painter_(painter), solid_(solid) {}

    void fillDisc(double diameter, const QColor& color) {
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(paint(color));
        painter_.drawEllipse(QPointF(0, 0), diameter / 2, diameter / 2);
    }

    void strokeRing(double diameter, double lineWidth, const QColor& color) {
        painter_.setPen(QPen(paint(color), lineWidth));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawEllipse(QPointF(0, 0), diameter / 2, diameter / 2);
    }

    void fillRect(const QRectF& rect, const QColor& color) {
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(paint(color));
        painter_.drawRect(rect);
    }

    /// A soft layer: a disc whose edge is blurred over `blurRadius` on either side. Not drawn solid.
    void fillBlurredDisc(double diameter, double blurRadius, const QColor& color) {
        if (solid_) return;
        const double radius = diameter / 2;
        const double outer = radius + blurRadius;
        // The gradient holds full colour out to radius − blur, half alpha at the disc's edge and
        // none at radius + blur. The glow halo at size 40 has radius 28 and outer radius 34, so
        // its stops fall at about 0.65, 0.82 and 1.
        QRadialGradient gradient(QPointF(0, 0), outer);
        gradient.setColorAt(0, color);
        // The clamp keeps this stop at 0 when the blur is wider than the radius.
        gradient.setColorAt(std::max(0.0, (radius - blurRadius) / outer), color);
        gradient.setColorAt(radius / outer, withAlpha(color, 0.5));
        gradient.setColorAt(1, withAlpha(color, 0));
        fillGradient(gradient, outer);
    }

    /// A soft layer: the ring's shadow and its faint disc. Not drawn solid.
    void fillRingShadow(double s, const QColor& c) {
        if (solid_) return;
        const double shadowRadius = 4;
        // The gradient reaches 1.1 pixels beyond the 4-pixel shadow. At size 40 that is 25.1, with
        // the faint disc shadow out to 16, the ring shadow peaking at 20 (the ring's radius) and
        // fading to the edge.
        const double outer = s / 2 + shadowRadius + 1.1;
        QRadialGradient shadow(QPointF(0, 0), outer);
        const QColor ringShadow = withAlpha(c, 0.35 * 0.85);
        const QColor discShadow = withAlpha(c, 0.35 * 0.12);
        shadow.setColorAt(0, discShadow);
        shadow.setColorAt(std::max(0.0, (s / 2 - shadowRadius) / outer), discShadow);
        shadow.setColorAt((s / 2) / outer, ringShadow);
        shadow.setColorAt(1, withAlpha(c, 0));
        fillGradient(shadow, outer);
        // This fill comes after the solid check above, so it too is left out of solid drawing.
        fillDisc(s, QColor(255, 255, 255, qRound(255 * 0.12)));
    }

private:
    // Solid drawing keeps the hue but forces full alpha, so the laser dot's half-transparent black
    // ring becomes opaque black.
    QColor paint(QColor color) const {
        if (solid_) color.setAlpha(255);
        return color;
    }
    void fillGradient(const QRadialGradient& gradient, double radius) {
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(gradient);
        painter_.drawEllipse(QPointF(0, 0), radius, radius);
    }

    QPainter& painter_;
    bool solid_;
};

// Layers are drawn bottom up: shadow, ring stroke at 85 % alpha, then a centre dot 0.28 of the
// size.
void paintVisionProRing(FigurePainter& figure, double s, const QColor& c) {
    // Shadow of the ring and its faint disc, in the theme colour.
    figure.fillRingShadow(s, c);
    figure.strokeRing(s, 2.2, withAlpha(c, 0.85));
    figure.fillDisc(s * 0.28, c);
}

// The halo reaches 0.7 × size + 6 pixels from the centre, inside the frame's half-width of 1.25 ×
// size (34 against 50 at size 40).
void paintGlowHalo(FigurePainter& figure, double s, const QColor& c) {
    figure.fillBlurredDisc(s * 1.4, 6, withAlpha(c, 0.35));
    figure.fillDisc(s * 0.45, c);
}

void paintLaserDot(FigurePainter& figure, double s, const QColor& c) {
    figure.strokeRing(s * 0.65, 1.2, QColor(0, 0, 0, qRound(255 * 0.5)));
    figure.fillDisc(s * 0.45, c);
}

void paintPrecisionCrosshair(FigurePainter& figure, double s, const QColor& c) {
    figure.strokeRing(s * 0.75, 1.0, withAlpha(c, 0.5));
    constexpr double kBarThickness = 1.5;
    // Each bar is centred on radius 0.5 × size. At size 40 it runs from 13 to 27 pixels out,
    // crossing the 15-pixel ring.
    const double length = s * 0.35;
    const double offset = s * 0.5;
    figure.fillRect(QRectF(-kBarThickness / 2, -offset - length / 2, kBarThickness, length), c);  // top
    figure.fillRect(QRectF(-kBarThickness / 2, offset - length / 2, kBarThickness, length), c);   // bottom
    figure.fillRect(QRectF(-offset - length / 2, -kBarThickness / 2, length, kBarThickness), c);  // left
    figure.fillRect(QRectF(offset - length / 2, -kBarThickness / 2, length, kBarThickness), c);   // right
}

}  // namespace

PointerOverlayView::PointerOverlayView(PointerViewModel& model, QWidget* parent) : QWidget(parent), model_(&model) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Starts at the model's current pinch state without animating.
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
        // Setters announce even unchanged values, so an idle view already at the target ignores
        // the signal. Otherwise the spring restarts from the scale now drawn, so a reversal
        // mid-spring turns back without a jump.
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
    // Size 40 gives a 100-pixel square, and size 13 gives 32.5, rounded to 33. The 2.5 × size
    // frame holds the widest ripple: 2.4 × 40 = 96 pixels across, plus the 2-pixel line, fits
    // inside 100.
    const int side = qRound(model_->settings().size * kFrameRatio);
    if (size() != QSize(side, side)) setFixedSize(side, side);
}

void PointerOverlayView::setRendering(Rendering rendering) {
    // An unchanged rendering triggers no repaint.
    if (rendering_ == rendering) return;
    rendering_ = rendering;
    update();
}

void PointerOverlayView::paintPointer(QPainter& painter, QPointF center, const PointerSettings& settings,
                                      double scale, double rippleScale, double rippleOpacity, Rendering rendering) {
    const double s = settings.size;
    const QColor c = Color::hex(hexColor(settings.theme));
    const bool solid = rendering == Rendering::solid;
    FigurePainter figure(painter, solid);
    painter.save();
    // Without antialiasing, solid edges have no partial pixels, which the window mask cut from
    // them depends on.
    painter.setRenderHint(QPainter::Antialiasing, !solid);
    // Translating before scaling makes the scale act about the centre.
    painter.translate(center);
    painter.scale(scale, scale);
    // Solid drawing ignores the settings' opacity, since every pixel must stay opaque.
    if (!solid) painter.setOpacity(painter.opacity() * settings.opacity);
    // The ripple ring is painted first so the figure covers it. At opacity 0, its resting value,
    // it is skipped.
    if (settings.showClickRipple && rippleOpacity > 0) {
        figure.strokeRing(s * rippleScale, kRippleLineWidth, withAlpha(c, rippleOpacity));
    }
    switch (settings.style) {
    case CustomPointerStyle::visionProRing: paintVisionProRing(figure, s, c); break;
    case CustomPointerStyle::glowHalo: paintGlowHalo(figure, s, c); break;
    case CustomPointerStyle::laserDot: paintLaserDot(figure, s, c); break;
    case CustomPointerStyle::crosshair: paintPrecisionCrosshair(figure, s, c); break;
    }
    painter.restore();
}

QImage PointerOverlayView::solidFigure() const {
    // The image has the view's logical size and no device pixel ratio. A view whose model is gone
    // yields a fully transparent image.
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!model_) return image;
    QPainter painter(&image);
    paintPointer(painter, QRectF(rect()).center(), model_->settings(), displayedScale_, model_->rippleScale(),
                 model_->rippleOpacity(), Rendering::solid);
    return image;
}

void PointerOverlayView::paintEvent(QPaintEvent*) {
    if (!model_) return;
    QPainter painter(this);
    if (rendering_ == Rendering::solid) {
        // Solid rendering paints the same image the window mask is cut from, so the window shape
        // and the pixels match.
        painter.drawImage(rect(), solidFigure());
        return;
    }
    paintPointer(painter, QRectF(rect()).center(), model_->settings(), displayedScale_, model_->rippleScale(),
                 model_->rippleOpacity(), rendering_);
}

}  // namespace vanto
