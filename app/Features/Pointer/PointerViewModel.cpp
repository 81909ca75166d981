/*
 * Holds the pointer's look, pinch state and click ripple, and announces every set through signals.
 * The ripple runs on its own QVariantAnimation, whose value from 0 to 1 is turned into the ring's
 * scale and opacity.
 */
#include "Features/Pointer/PointerViewModel.h"

#include <QEasingCurve>
#include <QPointF>

namespace vanto {

PointerViewModel::PointerViewModel(QObject* parent) : QObject(parent) {
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    // Control points (0, 0), (0.58, 1), (1, 1) give the cubic-bezier ease-out curve known from
    // CSS.
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    rippleAnimation_.setEasingCurve(easeOut);
    rippleAnimation_.setDuration(kRippleDurationMs);
    rippleAnimation_.setStartValue(0.0);
    rippleAnimation_.setEndValue(1.0);
    connect(&rippleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double progress = value.toDouble();
        // Progress 0.5 gives scale 1.7 and opacity 0.425.
        setRipple(kRippleStartScale + (kRippleEndScale - kRippleStartScale) * progress,
                  kRippleStartOpacity * (1 - progress));
    });
}

void PointerViewModel::setSettings(const PointerSettings& settings) {
    settings_ = settings;
    emit settingsChanged();
}

void PointerViewModel::setActiveGesture(const RecognizedGestureState& gesture) {
    activeGesture_ = gesture;
    emit activeGestureChanged();
}

void PointerViewModel::setIsPinched(bool pinched) {
    isPinched_ = pinched;
    emit isPinchedChanged();
}

void PointerViewModel::setRipple(double scale, double opacity) {
    rippleScale_ = scale;
    rippleOpacity_ = opacity;
    emit rippleChanged();
}

void PointerViewModel::triggerRipple() {
    // Stopping first lets a click during a ripple restart it. The start values are set at once, so
    // a paint before the first animation frame already shows them.
    rippleAnimation_.stop();
    setRipple(kRippleStartScale, kRippleStartOpacity);
    rippleAnimation_.start();
}

}  // namespace vanto
