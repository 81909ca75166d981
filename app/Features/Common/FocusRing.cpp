#include "Features/Common/FocusRing.h"

#include <algorithm>

#include <QFocusEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include "Features/Common/Color.h"

namespace vanto {

namespace {

/// The application's style, less what it draws to show focus (an outline, a highlighted frame):
/// the control is drawn as though it had none.
class WithoutFocusOutline : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect) return;
        const Unfocused unfocused(option);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const Unfocused unfocused(option);
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    /// Clears the option's focus flag while it lives (the option is the widget's own copy, made
    /// for this one paint).
    class Unfocused {
    public:
        explicit Unfocused(const QStyleOption* option)
            : option_(const_cast<QStyleOption*>(option)), state_(option ? option->state : State_None) {
            if (option_) option_->state &= ~State_HasFocus;
        }
        ~Unfocused() {
            if (option_) option_->state = state_;
        }
        Unfocused(const Unfocused&) = delete;
        Unfocused& operator=(const Unfocused&) = delete;

    private:
        QStyleOption* option_;
        State state_;
    };
};

}  // namespace

FocusRing::FocusRing(QWidget& control) : QObject(&control) { control.installEventFilter(this); }

void FocusRing::track(QWidget& control) {
    if (!control.findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly)) new FocusRing(control);
}

void FocusRing::drawOver(QWidget& control, std::function<QPainterPath(const QWidget&)> shape) {
    track(control);
    control.findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly)->drawnOver_ = std::move(shape);
    // The style's own dotted or coloured outline would also show for focus from a click. A style
    // sheet set later wraps this style and keeps that so.
    auto* style = new WithoutFocusOutline;
    style->setParent(&control);
    control.setStyle(style);
}

void FocusRing::drawOver(QWidget& control, double cornerRadius) {
    drawOver(control, [cornerRadius](const QWidget& widget) { return inside(QRectF(widget.rect()), cornerRadius); });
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
    } else if (event->type() == QEvent::Paint && drawnOver_) {
        // The control paints itself first (filters see the event before it does); the ring goes on top.
        auto* control = static_cast<QWidget*>(watched);
        static_cast<QObject*>(control)->event(event);
        if (shows(*control)) {
            QPainter painter(control);
            paint(painter, drawnOver_(*control));
        }
        return true;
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

QPainterPath FocusRing::inside(const QRectF& bounds, double cornerRadius) {
    const double inset = kWidthPixels / 2;
    QPainterPath shape;
    const double radius = std::max(cornerRadius - inset, 0.0);
    shape.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
    return shape;
}

QPainterPath FocusRing::circleIn(const QRectF& bounds) {
    const double radius = (std::min(bounds.width(), bounds.height()) - kWidthPixels) / 2;
    QPainterPath shape;
    shape.addEllipse(bounds.center(), radius, radius);
    return shape;
}

void FocusRing::paint(QPainter& painter, const QRectF& bounds, double cornerRadius) {
    paint(painter, inside(bounds, cornerRadius));
}

}  // namespace vanto
