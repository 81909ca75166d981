/*
 * Builds a tinted push button on PlainButton. The tint fixes the look through `lookFor`, and
 * `paintEvent` repaints with a shifted fill while the button is down.
 */
#include "Features/Common/ProminentButton.h"

#include <QPainter>

#include "Features/Common/FocusRing.h"

namespace vanto {

namespace {

// QColor::darker(118) divides the brightness by 1.18, and lighter(180) multiplies it by 1.8.
constexpr int kPressedDarkerPercent = 118;
constexpr int kPressedLighterPercent = 180;
/// Below this lightness a tint is lightened rather than darkened while pressed.
constexpr int kDarkTintLightness = 64;

}  // namespace

ProminentButton::ProminentButton(const QString& text, const QColor& tint, std::function<void()> onTap,
                                 QWidget* parent)
    : PlainButton(text, lookFor(tint), std::move(onTap), parent), tint_(tint) {
    // Unlike PlainButton, a click also gives focus, but the ring still shows only for keyboard
    // focus.
    setFocusPolicy(Qt::StrongFocus);
}

ChipLook ProminentButton::lookFor(const QColor& tint) {
    return ChipLook::make(TextStyle::medium(13), Qt::white, tint).rounded(6).padded(14, 6);
}

void ProminentButton::setTint(const QColor& tint) {
    if (tint == tint_) return;
    tint_ = tint;
    setLook(lookFor(tint));
}

void ProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The stored look is copied so that the pressed fill never persists in it.
    ChipLook shown = look();
    if (isDown()) {
        // Example: a tint of lightness 40 is below 64, so it is lightened. A tint of lightness 120
        // is darkened instead.
        shown.fill = tint_.lightness() < kDarkTintLightness ? tint_.lighter(kPressedLighterPercent)
                                                            : tint_.darker(kPressedDarkerPercent);
    }
    shown.paint(painter, QRectF(rect()), text());
    if (FocusRing::shows(*this)) FocusRing::paint(painter, QRectF(rect()), shown.cornerRadius);
}

}  // namespace vanto
