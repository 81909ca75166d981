#pragma once

#include "Features/Common/ItemListLayout.h"

namespace vanto {

/// Items side by side at their preferred sizes, left to right, continuing on a new line when the
/// next one would not fit: rows of chips that stay whole at any width. Items of a line are
/// centred on the line's height.
class FlowLayout : public ItemListLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 6, int verticalSpacing = 6);
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    /// Lays the items out in `rect` (only measuring unless `apply`); the height used.
    int arrange(const QRect& rect, bool apply) const;

    int horizontalSpacing_;
    int verticalSpacing_;
};

}  // namespace vanto
