/*
 * Lays out a row whose item widths come from itemWidths. heightForWidth and setGeometry both call
 * itemWidths, so the height reported for a width matches the way the items are then placed. The
 * items come from items() of the base layout. sizeHint assumes every item gets the widest hint,
 * while minimumSize sums the items' minimum widths.
 */
#include "Features/Common/EqualWidthRowLayout.h"

#include <algorithm>

#include <QWidget>

namespace vanto {

EqualWidthRowLayout::EqualWidthRowLayout(QWidget* parent, int spacing, Qt::Alignment verticalAlignment)
    : ItemListLayout(parent), verticalAlignment_(verticalAlignment) {
    // No margins by default, unlike a plain QLayout's style margins.
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

QList<int> EqualWidthRowLayout::itemWidths(int width) const {
    const int n = count();
    QList<int> widths(n, 0);
    if (n == 0) return widths;
    QList<bool> fixed(n, false);
    // Spacing between items is taken off first. A row narrower than its spacing leaves 0 to share.
    int available = std::max(0, width - spacing() * (n - 1));
    int shared = n;
    // Items whose minimum is above the equal share take their minimum; the rest share again.
    for (bool changed = true; changed && shared > 0;) {
        changed = false;
        const int share = available / shared;
        for (int i = 0; i < n; ++i) {
            if (fixed[i]) continue;
            const int minimum = items()[i]->minimumSize().width();
            if (minimum > share) {
                widths[i] = minimum;
                fixed[i] = true;
                available -= minimum;
                --shared;
                changed = true;
            }
        }
    }
    // What the division leaves over goes to the first shared items, a pixel each.
    int remainder = shared > 0 ? std::max(0, available) % shared : 0;
    for (int i = 0; i < n; ++i) {
        if (fixed[i]) continue;
        widths[i] = std::max(0, available) / shared + (remainder > 0 ? 1 : 0);
        if (remainder > 0) --remainder;
    }
    return widths;
}

int EqualWidthRowLayout::itemHeight(QLayoutItem* item, int width) const {
    // Items without height-for-width use their hinted height.
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

int EqualWidthRowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const QList<int> widths = itemWidths(width - margins.left() - margins.right());
    int height = 0;
    // The row is as tall as its tallest item at the width that item gets.
    for (int i = 0; i < count(); ++i) height = std::max(height, itemHeight(items()[i], widths[i]));
    return height + margins.top() + margins.bottom();
}

QSize EqualWidthRowLayout::sizeHint() const {
    int widest = 0;
    int height = 0;
    for (QLayoutItem* item : items()) {
        widest = std::max(widest, item->sizeHint().width());
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    // Every item is given the widest hint, so an equal share fits all of them.
    return {widest * count() + spacing() * std::max(0, count() - 1) + margins.left() + margins.right(),
            height + margins.top() + margins.bottom()};
}

QSize EqualWidthRowLayout::minimumSize() const {
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : items()) {
        width += item->minimumSize().width();
        height = std::max(height, item->minimumSize().height());
    }
    const QMargins margins = contentsMargins();
    return {width + spacing() * std::max(0, count() - 1) + margins.left() + margins.right(),
            height + margins.top() + margins.bottom()};
}

void EqualWidthRowLayout::setGeometry(const QRect& rect) {
    // The base call records the rectangle as the layout's geometry.
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QList<int> widths = itemWidths(area.width());
    int x = area.x();
    for (int i = 0; i < count(); ++i) {
        // No item is made taller than the row's area.
        const int height = std::min(area.height(), itemHeight(items()[i], widths[i]));
        // Only AlignVCenter centres the item. Any other alignment places it at the top.
        const int y = verticalAlignment_ & Qt::AlignVCenter ? area.y() + (area.height() - height) / 2 : area.y();
        items()[i]->setGeometry(QRect(x, y, widths[i], height));
        x += widths[i] + spacing();
    }
}

}  // namespace vanto
