/*
 * Draws an on/off pill whose state is read from the owner's `isOn` callback at every paint, so the
 * widget keeps no state of its own. A click runs `onToggle`, then schedules a repaint that shows
 * whatever the owner now reports.
 */
#include "Features/Common/ToggleSwitch.h"

#include <QPainter>
#include <QPainterPath>

#include "Features/Common/Color.h"
#include "Features/Common/FocusRing.h"

namespace vanto {

ToggleSwitch::ToggleSwitch(std::function<bool()> isOn, std::function<void()> onToggle, QWidget* parent)
    : QAbstractButton(parent), isOn_(std::move(isOn)), onToggle_(std::move(onToggle)) {
    // Fixed at the 38×22 hint, so no layout can stretch the pill away from the geometry paintEvent
    // relies on.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::track(*this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onToggle_) onToggle_();
        update();
    });
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isOn_();
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.fillPath(path, on ? Color::hex("171717") : Color::hex("E0E0E0"));
    // The knob sits 2 px inside the track: the 36×20 track gets a 16 px knob at x 3 when off and x
    // 19 when on.
    const double knob = track.height() - 4;
    const double x = on ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (FocusRing::shows(*this)) FocusRing::paint(painter, QRectF(rect()), height() / 2.0);
}

}  // namespace vanto
