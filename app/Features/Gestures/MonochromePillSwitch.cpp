/*
 * Draws the switch and animates its knob. `shownOn_` holds the state last shown, and `sync`
 * compares it with the owner's `isOn()`. On a difference, `sync` animates `position_` from where
 * the knob is now to 0 or 1. Each animation step stores the value and repaints. `paintEvent`
 * derives both the track colour and the knob's place from `position_`.
 */
#include "Features/Gestures/MonochromePillSwitch.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "Features/Common/Color.h"
#include "Features/Common/FocusRing.h"

namespace vanto {

namespace {

constexpr double kShadowOpacity = 0.15;
constexpr double kShadowOffsetPixels = 1;

// t = 0 gives `from` and t = 1 gives `to`. Alpha is not blended, so the result is opaque.
QColor blend(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}

}  // namespace

MonochromePillSwitch::MonochromePillSwitch(std::function<bool()> isOn, std::function<void()> onToggle,
                                           QWidget* parent)
    : ToggleSwitch(std::move(isOn), std::move(onToggle), parent),
      shownOn_(ToggleSwitch::isOn()),
      position_(shownOn_ ? 1.0 : 0.0),
      animation_(new QVariantAnimation(this)) {
    animation_->setDuration(kAnimationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &MonochromePillSwitch::sync);
}

void MonochromePillSwitch::sync() {
    const bool on = isOn();
    if (on == shownOn_) return;
    shownOn_ = on;
    // Stopping the animation and starting again from the current `position_` lets a reversal
    // mid-slide continue from where the knob actually is.
    animation_->stop();
    animation_->setStartValue(position_);
    animation_->setEndValue(on ? 1.0 : 0.0);
    animation_->start();
}

void MonochromePillSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), height());
    QPainterPath path;
    path.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.fillPath(path, blend(Color::hex("E5E5E5"), Color::hex("171717"), position_));

    // On a 38-pixel track, travel is 38 - 2 * 2 - 18 = 16. The knob's left edge therefore runs
    // from x = 2 (off) to x = 18 (on).
    const double travel = track.width() - 2 * kKnobInsetPixels - kKnobDiameterPixels;
    // The knob is centred vertically: on a 22-pixel track, (22 - 18) / 2 = 2.
    const QRectF knob(kKnobInsetPixels + travel * position_, (track.height() - kKnobDiameterPixels) / 2,
                      kKnobDiameterPixels, kKnobDiameterPixels);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, kShadowOpacity));
    // The faint shadow is drawn first, 1 pixel lower, and the white knob is painted over it.
    painter.drawEllipse(knob.translated(0, kShadowOffsetPixels));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    if (FocusRing::shows(*this)) FocusRing::paint(painter, track, track.height() / 2);
}

}  // namespace vanto
