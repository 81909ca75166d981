#include "Features/Common/FocusRing.h"

#include <algorithm>

#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

#include "Features/Common/Color.h"

namespace vanto {

FocusRing::FocusRing(QWidget& control) : QObject(&control) { control.installEventFilter(this); }

void FocusRing::track(QWidget& control) {
    if (!control.findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly)) new FocusRing(control);
}

bool FocusRing::shows(const QWidget& control) {
    const auto* ring = control.findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly);
    return ring && ring->fromKeyboard_ && control.hasFocus();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason: fromKeyboard_ = true; break;
        // Focus that comes back with the window or after a menu is shown as it was.
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason: break;
        default: fromKeyboard_ = false; break;
        }
        static_cast<QWidget*>(watched)->update();
    } else if (event->type() == QEvent::FocusOut) {
        static_cast<QWidget*>(watched)->update();
    }
    return QObject::eventFilter(watched, event);
}

void FocusRing::paint(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setPen(QPen(Color::accent(), kWidthPixels));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void FocusRing::paint(QPainter& painter, const QRectF& bounds, double cornerRadius) {
    const double inset = kWidthPixels / 2;
    QPainterPath shape;
    const double radius = std::max(cornerRadius - inset, 0.0);
    shape.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
    paint(painter, shape);
}

}  // namespace vanto
