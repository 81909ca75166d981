#pragma once

#include <functional>

#include <QObject>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class QWidget;

namespace vanto {

/// The ring that shows which control has the keyboard: 2 pixels wide in the accent colour,
/// following the control's shape. A control shows it only while it has focus that came from the
/// keyboard (Tab, Shift+Tab, a shortcut); focus given by a mouse click shows none.
class FocusRing : public QObject {
    Q_OBJECT
public:
    static constexpr double kWidthPixels = 2;

    /// Follows `control`'s focus from now on, repainting it when focus comes or goes.
    static void track(QWidget& control);
    /// Whether `control` (tracked) shows its ring now.
    static bool shows(const QWidget& control);

    /// Follows `control`'s focus like `track`, for a control that Qt's style paints (a stock button or
    /// checkbox): draws the ring over it along `shape(control)`, and turns off the style's own
    /// focus outline, which would also show after a click.
    static void drawOver(QWidget& control, std::function<QPainterPath(const QWidget&)> shape);
    /// The same, the ring just inside the control's rounded rectangle.
    static void drawOver(QWidget& control, double cornerRadius);

    /// The outline along which `paint` draws a ring just inside `bounds`, with corners of
    /// `cornerRadius` (measured at the bounds).
    static QPainterPath inside(const QRectF& bounds, double cornerRadius);

    /// The outline of a ring in the largest circle inside `bounds`, for a bare symbol.
    static QPainterPath circleIn(const QRectF& bounds);

    /// The ring along `shape`, its line centred on the shape's outline.
    static void paint(QPainter& painter, const QPainterPath& shape);
    /// The ring just inside `bounds`, with corners of `cornerRadius` (measured at the bounds).
    static void paint(QPainter& painter, const QRectF& bounds, double cornerRadius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QWidget& control);

    bool fromKeyboard_ = false;
    /// The shape drawn over a control that paints itself; empty for controls that draw their own ring.
    std::function<QPainterPath(const QWidget&)> drawnOver_;
};

}  // namespace vanto
