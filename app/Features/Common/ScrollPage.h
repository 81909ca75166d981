#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace vanto {

/// A screen's page: a white, vertically scrolling area whose content is one column, padded on
/// every edge, as wide as the page. Screens add their parts to `column()`.
class ScrollPage : public QScrollArea {
    Q_OBJECT
public:
    ScrollPage(int paddingPixels, int spacingPixels, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QVBoxLayout* column() const { return column_; }

private:
    QWidget* content_;
    QVBoxLayout* column_;
};

}  // namespace vanto
