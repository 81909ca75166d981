#pragma once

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

    /// The ring along `shape`, its line centred on the shape's outline.
    static void paint(QPainter& painter, const QPainterPath& shape);
    /// The ring just inside `bounds`, with corners of `cornerRadius` (measured at the bounds).
    static void paint(QPainter& painter, const QRectF& bounds, double cornerRadius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QWidget& control);

    bool fromKeyboard_ = false;
};

}  // namespace vanto
