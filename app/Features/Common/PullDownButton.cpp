/*
 * Builds a borderless pull-down: a title, then a symbol, inside a margin reserved for the focus
 * ring. A click pops up the menu below the button, and each menu entry calls `onChoose` with its
 * index. `sizeHint` and `paintEvent` both place the title after the horizontal ring room and the
 * symbol after the spacing, so they must stay in step. OutsetItem lets a layout place the button
 * by its content alone, with the ring room extending past the slot it is given.
 */
#include "Features/Common/PullDownButton.h"

#include <cmath>

#include <QFontMetrics>
#include <QLayoutItem>
#include <QMenu>
#include <QPainter>

#include "Features/Common/FocusRing.h"
#include "Features/Common/SymbolIcon.h"

namespace vanto {

namespace {

constexpr double kFocusRingCornerRadius = 4;

// The same room on each side: 4 pixels left and right, 2 pixels top and bottom.
const QMargins kRingRoom(PullDownButton::kRingRoomHorizontal, PullDownButton::kRingRoomVertical,
                         PullDownButton::kRingRoomHorizontal, PullDownButton::kRingRoomVertical);

/// Lays a fixed-size widget out at its size less `room`, which stands out around its place.
class OutsetItem : public QWidgetItem {
public:
    OutsetItem(QWidget* widget, QMargins room) : QWidgetItem(widget), room_(room) {}
    // Example: a button hint of 80x20 becomes a 72x16 slot.
    QSize sizeHint() const override { return widget()->sizeHint().shrunkBy(room_); }
    QSize minimumSize() const override { return sizeHint(); }
    QSize maximumSize() const override { return sizeHint(); }
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override {
        // The widget grows back by the room around its slot, so a slot at (10,10) puts an 80x20
        // widget at (6,8).
        widget()->setGeometry(QRect(rect.topLeft(), sizeHint()).marginsAdded(room_));
    }

private:
    QMargins room_;
};

}  // namespace

PullDownButton::PullDownButton(const QString& title, PullDownLook look, const QStringList& items,
                               std::function<void(int)> onChoose, QWidget* parent)
    : QAbstractButton(parent), look_(std::move(look)), menu_(new QMenu(this)) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::track(*this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (int index = 0; index < items.size(); ++index) {
        // "&" is shown as it is, never taken for a keyboard mnemonic ("Point & Glide Cursor").
        QString shown = items[index];
        // `replace` edits only the local copy. Each lambda captures its own index, so an entry
        // reports its position in `items`.
        menu_->addAction(shown.replace('&', "&&"), this, [onChoose, index] {
            if (onChoose) onChoose(index);
        });
    }
    // The menu opens at the button's bottom-left corner, mapped to screen coordinates.
    connect(this, &QAbstractButton::clicked, this, [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
}

// The item is newly allocated and nothing else holds it, so the caller or the layout it is added
// to must own it.
QLayoutItem* PullDownButton::layoutItemWithoutRingRoom() { return new OutsetItem(this, kRingRoom); }

QSize PullDownButton::sizeHint() const {
    const QFontMetrics metrics(look_.textStyle.font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int height = std::max(metrics.height(), look_.symbolSize);
    // The width is the text, the spacing and the symbol, plus ring room on both sides. The height
    // is the taller of the text line and the symbol, plus vertical room.
    return {textWidth + look_.spacing + look_.symbolSize + 2 * kRingRoomHorizontal,
            height + 2 * kRingRoomVertical};
}

void PullDownButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = look_.textStyle.font();
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(text());
    painter.setFont(font);
    painter.setPen(look_.textColor);
    painter.drawText(QRectF(kRingRoomHorizontal, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    const double symbolX = kRingRoomHorizontal + textWidth + look_.spacing;
    const double symbolY = (height() - look_.symbolSize) / 2.0;
    SymbolIcon::paint(painter, QRectF(symbolX, symbolY, look_.symbolSize, look_.symbolSize), look_.symbol,
                      look_.symbolColor);
    // The ring spans the whole widget, including the room, so it surrounds the title without
    // crossing it.
    if (FocusRing::shows(*this)) FocusRing::paint(painter, QRectF(rect()), kFocusRingCornerRadius);
}

}  // namespace vanto
