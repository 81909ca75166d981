/*
 * Lays out items at their preferred sizes in left-to-right lines, wrapping to a new line when the
 * next item would pass the available width. Items come from ItemListLayout, and hidden (empty)
 * items are skipped everywhere. `arrange` does the work for both `heightForWidth`, which only
 * measures, and `setGeometry`, which also places the items. `sizeHint` assumes all items on one
 * line, and `minimumSize` assumes each item on a line of its own.
 */
#include "Features/Common/FlowLayout.h"

#include <algorithm>

#include <QWidget>

namespace vanto {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : ItemListLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing) {
    // With zero margins by default, the content area equals the given rect unless the owner sets
    // margins later.
    setContentsMargins(0, 0, 0, 0);
}

// The rect has zero height because `arrange` measures only downward from the top and never reads
// the height.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::sizeHint() const {
    // On one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem* item : items()) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins margins = contentsMargins();
    // Spacing is counted between shown items only, so three items add two gaps, and none or one
    // item adds none.
    return {width + horizontalSpacing_ * std::max(0, shown - 1) + margins.left() + margins.right(),
            height + margins.top() + margins.bottom()};
}

QSize FlowLayout::minimumSize() const {
    // The widest item, on a line of its own.
    QSize size;
    for (QLayoutItem* item : items()) {
        // `expandedTo` takes the larger width and height separately, so the height is the tallest
        // item's even if another item is the widest.
        if (!item->isEmpty()) size = size.expandedTo(item->sizeHint());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    // QLayout records the rect as the layout's geometry before the items are placed into it.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Example with width 100 and spacing 6: items 40, 40 and 30 wide give 40, then 40+6+40=86, and
// then 86+6+30=122 exceeds 100, so the third item starts a second line. With line heights of 20,
// the result is 20+6+20=46 plus the top and bottom margins.
int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QLayoutItem*> line;
    int lineWidth = 0;
    int lineHeight = 0;
    int y = area.y();
    auto finishLine = [&] {
        if (apply) {
            int x = area.x();
            for (QLayoutItem* item : line) {
                const QSize size = item->sizeHint();
                // Each item is centred vertically on its line. A 16-high item on a 24-high line is
                // drawn 4 pixels down.
                item->setGeometry(QRect(QPoint(x, y + (lineHeight - size.height()) / 2), size));
                x += size.width() + horizontalSpacing_;
            }
        }
        y += lineHeight;
        line.clear();
        lineWidth = 0;
        lineHeight = 0;
    };
    for (QLayoutItem* item : items()) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        const int needed = line.isEmpty() ? size.width() : lineWidth + horizontalSpacing_ + size.width();
        // A line's first item is never moved, so an item wider than the area stays alone on its
        // line and overflows it.
        if (!line.isEmpty() && needed > area.width()) {
            finishLine();
            // Vertical spacing is added only here, between lines, so none is added below the last
            // line.
            y += verticalSpacing_;
        }
        lineWidth = line.isEmpty() ? size.width() : lineWidth + horizontalSpacing_ + size.width();
        lineHeight = std::max(lineHeight, size.height());
        line.append(item);
    }
    // The last line is never closed inside the loop, so it is placed here. With no shown items, y
    // stays at the top.
    if (!line.isEmpty()) finishLine();
    const QMargins margins = contentsMargins();
    // Subtracting area.y() gives the content height alone, so an empty layout reports just its
    // vertical margins.
    return y - area.y() + margins.top() + margins.bottom();
}

}  // namespace vanto
