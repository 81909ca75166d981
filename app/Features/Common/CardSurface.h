#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace vanto {

/// The look of the screens' cards: content padded on every edge, a fill, a rounded rectangle of
/// the given corner radius clipping it, and a one-pixel "EAEAEA" line along that rectangle.
class CardSurface : public QWidget {
    Q_OBJECT
public:
    CardSurface(int paddingPixels, const QColor& fill, double cornerRadiusPixels, QWidget* parent = nullptr);

    /// Installs the card's content layout, a column or a row with the card's padding as margins.
    QVBoxLayout* column(int spacing);
    QHBoxLayout* row(int spacing);

    int padding() const { return padding_; }
    QColor fill() const { return fill_; }
    double cornerRadius() const { return radius_; }
    /// The stroke colour (the hairline unless changed).
    QColor stroke() const { return stroke_; }
    void setStroke(const QColor& stroke);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int padding_;
    QColor fill_;
    double radius_;
    QColor stroke_;
};

}  // namespace vanto
