#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QColor>

#include "Features/Common/Text.h"

namespace vanto {

/// How a chip, pill or plain button draws its label, which is the whole control: an optional
/// leading symbol or dot, a text, padding, a fill clipped to a rounded rectangle and an optional
/// one-pixel stroke along it. No bezel or highlight of the platform's own is added.
struct ChipLook {
    TextStyle textStyle = TextStyle::medium(11);
    QColor textColor = Qt::black;
    QColor fill = Qt::transparent;
    /// A one-pixel line along the rounded rectangle; none when absent.
    std::optional<QColor> stroke;
    double cornerRadius = 6;
    int paddingHorizontal = 8;
    int paddingVertical = 4;
    /// Space between the leading symbol or dot and the text.
    int spacing = 6;
    /// A symbol before the text, drawn in `symbolColor` (else the text colour) at `symbolSize` points.
    std::string symbol;
    int symbolSize = 11;
    std::optional<QColor> symbolColor;
    /// A filled circle before the text (status dots, colour swatches).
    std::optional<QColor> dot;
    double dotDiameter = 8;
    /// Stretched across all the width it is offered, its content centred.
    bool fillsWidth = false;

    friend bool operator==(const ChipLook&, const ChipLook&) = default;

    /// A look of that text style and colour on that fill; the builders below add the rest.
    static ChipLook make(TextStyle style, const QColor& textColor, const QColor& fill = Qt::transparent) {
        ChipLook look;
        look.textStyle = style;
        look.textColor = textColor;
        look.fill = fill;
        return look;
    }

    // Builders, so that looks read as the screens describe them.
    ChipLook& rounded(double radius) {
        cornerRadius = radius;
        return *this;
    }
    ChipLook& spaced(int pixels) {
        spacing = pixels;
        return *this;
    }
    ChipLook& padded(int horizontal, int vertical) {
        paddingHorizontal = horizontal;
        paddingVertical = vertical;
        return *this;
    }
    ChipLook& withSymbol(std::string name, int size, std::optional<QColor> color = std::nullopt) {
        symbol = std::move(name);
        symbolSize = size;
        symbolColor = color;
        return *this;
    }
    ChipLook& withDot(const QColor& color, double diameter) {
        dot = color;
        dotDiameter = diameter;
        return *this;
    }
    ChipLook& withStroke(const QColor& color) {
        stroke = color;
        return *this;
    }
    ChipLook& fillingWidth() {
        fillsWidth = true;
        return *this;
    }

    /// The size the look needs for `text` (the width offered is added by the widget when it fills it).
    QSize sizeFor(const QString& text) const;
    /// Draws the look for `text` into `rect`.
    void paint(QPainter& painter, const QRectF& rect, const QString& text) const;
};

/// A button whose look is its `ChipLook`, drawn faded while disabled. `onTap` runs on each click.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    PlainButton(const QString& text, ChipLook look, std::function<void()> onTap, QWidget* parent = nullptr);

    const ChipLook& look() const { return look_; }
    /// Changes the look; the same look again changes nothing (no new layout, no repaint).
    void setLook(ChipLook look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChipLook look_;
};

/// One of a family of chips: drawn with `selectedLook` while `isSelected()` answers true, else
/// with `normalLook`. Call `refresh()` when the answer may have changed.
class ChipButton : public PlainButton {
    Q_OBJECT
public:
    ChipButton(const QString& text, ChipLook selectedLook, ChipLook normalLook, std::function<bool()> isSelected,
               std::function<void()> onTap, QWidget* parent = nullptr);

    bool isSelected() const { return isSelected_(); }
    void refresh();

private:
    ChipLook selectedLook_;
    ChipLook normalLook_;
    std::function<bool()> isSelected_;
};

/// A label drawn like a chip that takes no clicks: status pills, badges and tags.
class Pill : public PlainButton {
    Q_OBJECT
public:
    Pill(const QString& text, ChipLook look, QWidget* parent = nullptr);
};

}  // namespace vanto
