#pragma once

#include <QList>

#include "Features/Common/ItemListLayout.h"

namespace vanto {

/// A row whose items share its width equally, as far as their minimum widths allow: an item that
/// would get less than its minimum width gets that minimum and the others share what is left.
/// Each item is as high as it needs at its width (height for width), placed at the top of the
/// row or centred in it.
class EqualWidthRowLayout : public ItemListLayout {
    Q_OBJECT
public:
    explicit EqualWidthRowLayout(QWidget* parent = nullptr, int spacing = 0,
                                 Qt::Alignment verticalAlignment = Qt::AlignTop);

    /// The widths the items get in a row `width` wide (spacing left out), in order.
    QList<int> itemWidths(int width) const;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int itemHeight(QLayoutItem* item, int width) const;

    Qt::Alignment verticalAlignment_;
};

}  // namespace vanto
