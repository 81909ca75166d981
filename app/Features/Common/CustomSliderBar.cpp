/*
 * Turns presses, drags and arrow keys into slider values and paints the bar from the binding's
 * current value. Pointer input goes through dragTo and valueAt. Keys go through steppedFrom. Both
 * end in commit, which writes through the binding, calls onCommit and repaints. The static helpers
 * hold all the mapping between pixels and values, and thumbCenter is the reverse map used for
 * painting.
 */
#include "Features/Common/CustomSliderBar.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "Features/Common/Color.h"
#include "Features/Common/FocusRing.h"

namespace vanto {

namespace {

// Keeps the span positive when upper is not above lower, so the divisions by the span never divide
// by zero.
constexpr double kMinimumSpan = 0.0001;
constexpr double kTrackCornerRadius = 3;

double spanOf(CustomSliderBar::Range range) { return std::max(range.upper - range.lower, kMinimumSpan); }

/// `count` steps, as the number a person would write: 39 steps of 0.05 give 1.95, not the
/// 1.9500000000000002 that the multiplication gives. Steps with more than nine decimals are
/// multiplied as they are.
double multipleOfStep(double count, double step) {
    double scale = 1;
    // Tries scales 1, 10, ... up to 1e9 and stops at the first one that makes the step a whole
    // number within a tolerance that grows with the scale.
    for (int decimals = 0; decimals <= 9; ++decimals, scale *= 10) {
        const double scaledStep = step * scale;
        if (std::abs(scaledStep - std::round(scaledStep)) < 1e-9 * scale) {
            // For a step of 0.05 the scale is 100 and the scaled step is 5, so a count of 39 gives
            // round(195) / 100 = 1.95.
            return std::round(count * scaledStep) / scale;
        }
    }
    // Steps that never become whole within nine decimals are multiplied unrounded.
    return count * step;
}

}  // namespace

CustomSliderBar::CustomSliderBar(Binding<double> value, Range range, double step, std::function<void()> onCommit,
                                 QWidget* parent)
    : QWidget(parent), value_(std::move(value)), range_(range), step_(step), onCommit_(std::move(onCommit)) {
    // The height is fixed and the width expands. Strong focus lets both Tab and a click give the
    // bar the keyboard.
    setFixedHeight(kHeightPixels);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::track(*this);
}

double CustomSliderBar::thumbCenter(double value, double width, Range range) {
    const double clamped = std::max(std::min(value, range.upper), range.lower);
    // The thumb travels over the width less its diameter, and never less than 1. On a bar 200 wide
    // with range 0 to 1, the value 0.5 gives 184 × 0.5 + 8 = 100.
    return std::max(width - kThumbDiameterPixels, 1.0) * (clamped - range.lower) / spanOf(range) +
           kThumbDiameterPixels / 2;
}

double CustomSliderBar::valueAt(double x, double width, Range range, double step) {
    const double limitedX = std::max(std::min(x, width), 0.0);
    // A zero or negative width maps every press to the lower bound.
    const double raw = width > 0 ? range.lower + spanOf(range) * limitedX / width : range.lower;
    // Counts steps from zero, not from the lower bound. On a bar 200 wide with range 0 to 1 and
    // step 0.05, x = 100 gives raw 0.5, a count of round(10) = 10 and the value 0.5.
    const double stepped = multipleOfStep(std::round(raw / step), step);
    return std::max(std::min(stepped, range.upper), range.lower);
}

double CustomSliderBar::steppedFrom(double value, int steps, Range range, double step) {
    // With a value of 0.52 and a step of 0.05, round(10.4) = 10, and one step up gives 11 × 0.05 =
    // 0.55.
    const double stepped = multipleOfStep(std::round(value / step) + steps, step);
    return std::max(std::min(stepped, range.upper), range.lower);
}

QSize CustomSliderBar::sizeHint() const { return {200, kHeightPixels}; }
QSize CustomSliderBar::minimumSizeHint() const { return {40, kHeightPixels}; }

void CustomSliderBar::dragTo(double x) {
    // A bar that has not been laid out yet has no width to map a press onto: it writes nothing.
    if (width() <= 0 || !std::isfinite(x)) return;
    commit(valueAt(x, width(), range_, step_));
}

void CustomSliderBar::commit(double value) {
    // A non-finite value is never written and onCommit is not called.
    if (!std::isfinite(value)) return;
    value_.set(value);
    if (onCommit_) onCommit_();
    update();
}

void CustomSliderBar::keyPressEvent(QKeyEvent* event) {
    int steps = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: steps = -1; break;
    case Qt::Key_Right:
    case Qt::Key_Up: steps = 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    const double current = value_.get();
    // A non-finite stored value is treated as the lower bound before stepping.
    const double next = steppedFrom(std::isfinite(current) ? current : range_.lower, steps, range_, step_);
    // At a bound the clamped result equals the current value, so nothing is written and onCommit
    // is not called.
    if (next != current) commit(next);
    // Accepting the key keeps arrow presses from reaching the parent widget.
    event->accept();
}

void CustomSliderBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragTo(event->position().x());
}

void CustomSliderBar::mouseMoveEvent(QMouseEvent* event) {
    // Only moves made while the left button is held drag the value.
    if (!(event->buttons() & Qt::LeftButton)) return;
    dragTo(event->position().x());
}

void CustomSliderBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double midY = height() / 2.0;
    const double thumbX = thumbCenter(value_.get(), w, range_);

    const QRectF track(0, midY - kTrackHeightPixels / 2, w, kTrackHeightPixels);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, kTrackCornerRadius, kTrackCornerRadius);
    painter.fillPath(trackPath, Color::hex("E0E0E0"));
    painter.setPen(QPen(Color::hex("D0D0D0"), 0.5));
    painter.drawPath(trackPath);

    QPainterPath fillPath;
    // The dark fill runs from the left edge to the thumb's centre.
    fillPath.addRoundedRect(QRectF(0, track.y(), std::max(thumbX, 0.0), kTrackHeightPixels), kTrackCornerRadius,
                            kTrackCornerRadius);
    painter.fillPath(fillPath, Color::hex("171717"));

    const QRectF thumb(thumbX - kThumbDiameterPixels / 2, midY - kThumbDiameterPixels / 2, kThumbDiameterPixels,
                       kThumbDiameterPixels);
    // Soft shadow one pixel below the thumb.
    for (int ring = 2; ring >= 1; --ring) {
        painter.setPen(Qt::NoPen);
        // Two ellipses offset one pixel down: the outer one grows by 1.5 with alpha 18 and the
        // inner one by 0.75 with alpha 36, so the shadow darkens towards the thumb.
        painter.setBrush(QColor(0, 0, 0, 18 * (3 - ring)));
        painter.drawEllipse(thumb.translated(0, 1).adjusted(-ring * 0.75, -ring * 0.75, ring * 0.75, ring * 0.75));
    }
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Color::hex("BFBFBF"), 1));
    painter.drawEllipse(thumb);
    if (FocusRing::shows(*this)) {
        // Around the thumb, as wide as the bar is high.
        const double ring = kHeightPixels - FocusRing::kWidthPixels;
        QPainterPath shape;
        shape.addEllipse(QPointF(thumbX, midY), ring / 2, ring / 2);
        FocusRing::paint(painter, shape);
    }
}

}  // namespace vanto
