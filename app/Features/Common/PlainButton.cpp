/*
 * Measures and draws a ChipLook, and builds three kinds of buttons on it. PlainButton takes its
 * size hint from `sizeFor` and paints with `paint`, then adds the focus ring. ChipButton switches
 * between two looks by asking its predicate on each `refresh`. Pill is a PlainButton that ignores
 * the mouse and never takes focus.
 */
#include "Features/Common/PlainButton.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "Features/Common/FocusRing.h"
#include "Features/Common/SymbolIcon.h"

namespace vanto {

namespace {

/// A disabled button is drawn faded, its look otherwise unchanged.
constexpr double kDisabledOpacity = 0.4;

/// The width of what stands before the text (symbol or dot), spacing included; 0 without one.
double leadingWidth(const ChipLook& look, bool hasText) {
    // A dot wins over a symbol. Example: a symbol of 11 with spacing 6 gives 17 before text, and
    // 11 without text.
    double width = 0;
    if (look.dot) width = look.dotDiameter;
    else if (!look.symbol.empty()) width = look.symbolSize;
    if (width > 0 && hasText) width += look.spacing;
    return width;
}

}  // namespace

QSize ChipLook::sizeFor(const QString& text) const {
    const QFontMetrics metrics(textStyle.font());
    // Empty text adds neither width nor height, so a symbol-only chip is sized to its symbol and
    // padding.
    const double textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    double contentHeight = text.isEmpty() ? 0 : metrics.height();
    if (dot) contentHeight = std::max(contentHeight, dotDiameter);
    if (!symbol.empty()) contentHeight = std::max(contentHeight, static_cast<double>(symbolSize));
    // Example: padding 8, symbol 11, spacing 6 and text 40 wide give 16+17+40=73. The sum is
    // rounded up so that fractional advances are not cut off.
    const double width = 2 * paddingHorizontal + leadingWidth(*this, !text.isEmpty()) + textWidth;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(contentHeight + 2 * paddingVertical))};
}

void ChipLook::paint(QPainter& painter, const QRectF& rect, const QString& text) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A half-pixel inset centres the 1-pixel stroke on pixel rows inside the rect.
    const QRectF outline = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(outline, cornerRadius, cornerRadius);
    if (fill.alpha() > 0) painter.fillPath(path, fill);
    if (stroke) {
        painter.setPen(QPen(*stroke, 1));
        painter.drawPath(path);
    }

    const QFont font = textStyle.font();
    const QFontMetrics metrics(font);
    const double textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    const double contentWidth = leadingWidth(*this, !text.isEmpty()) + textWidth;
    // A width-filling chip centres its content in whatever width it is given. Otherwise the
    // content starts after the left padding.
    double x = fillsWidth ? rect.center().x() - contentWidth / 2 : rect.left() + paddingHorizontal;
    const double midY = rect.center().y();
    if (dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*dot);
        painter.drawEllipse(QRectF(x, midY - dotDiameter / 2, dotDiameter, dotDiameter));
        // Spacing is added only when text follows, which matches `leadingWidth`.
        x += dotDiameter + (text.isEmpty() ? 0 : spacing);
    } else if (!symbol.empty()) {
        SymbolIcon::paint(painter, QRectF(x, midY - symbolSize / 2.0, symbolSize, symbolSize), symbol,
                          symbolColor.value_or(textColor));
        x += symbolSize + (text.isEmpty() ? 0 : spacing);
    }
    if (!text.isEmpty()) {
        painter.setFont(font);
        painter.setPen(textColor);
        // The text rect spans the full height for vertical centring, with one pixel more than the
        // measured advance.
        painter.drawText(QRectF(x, rect.top(), textWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter.restore();
}

PlainButton::PlainButton(const QString& text, ChipLook look, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), look_(std::move(look)) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // TabFocus gives focus from the keyboard only, so a click does not take focus.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::track(*this);
    // The size policy follows `fillsWidth`, and `setLook` applies it again whenever the look
    // changes.
    setSizePolicy(look_.fillsWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

void PlainButton::setLook(ChipLook look) {
    // The defaulted equality compares every field, so only a real change triggers a relayout and
    // repaint.
    if (look == look_) return;
    look_ = std::move(look);
    setSizePolicy(look_.fillsWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QSize PlainButton::sizeHint() const { return look_.sizeFor(text()); }

void PlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The fade covers the look only. `FocusRing::paint` sets its own opacity to 1 inside
    // save/restore, so the ring is drawn unfaded.
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
    look_.paint(painter, QRectF(rect()), text());
    if (!FocusRing::shows(*this)) return;
    // A chip with no text, no visible fill and no stroke has no edge to follow, so the ring
    // circles it. Otherwise the ring follows the rounded rectangle.
    if (text().isEmpty() && look_.fill.alpha() == 0 && !look_.stroke) {
        // A bare symbol: the ring circles it.
        FocusRing::paint(painter, FocusRing::circleIn(QRectF(rect())));
    } else {
        FocusRing::paint(painter, QRectF(rect()), look_.cornerRadius);
    }
}

// The base is constructed first, so it copies `normalLook` before `normalLook_` moves from it.
ChipButton::ChipButton(const QString& text, ChipLook selectedLook, ChipLook normalLook,
                       std::function<bool()> isSelected, std::function<void()> onTap, QWidget* parent)
    : PlainButton(text, normalLook, std::move(onTap), parent),
      selectedLook_(std::move(selectedLook)),
      normalLook_(std::move(normalLook)),
      isSelected_(std::move(isSelected)) {
    // The base starts with the normal look, and this call switches to the selected look if the
    // predicate already answers true.
    refresh();
}

void ChipButton::refresh() { setLook(isSelected_() ? selectedLook_ : normalLook_); }

Pill::Pill(const QString& text, ChipLook look, QWidget* parent) : PlainButton(text, std::move(look), {}, parent) {
    // Clicks pass through to whatever lies beneath, and the pointing cursor set by the base is
    // removed.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    unsetCursor();
}

}  // namespace vanto
