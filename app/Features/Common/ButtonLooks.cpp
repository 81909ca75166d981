/*
 * Builds the shared button and chip looks by filling in a default ChipLook: text style and colour,
 * fill, the hairline stroke where wanted, a corner radius and padding. Each call returns a new
 * value that the caller may adjust further.
 */
#include "Features/Common/ButtonLooks.h"

#include "Features/Common/Color.h"

namespace vanto {

namespace {

// Action buttons have a smaller corner radius than choice chips.
constexpr double kButtonCornerRadius = 6;
constexpr double kChipCornerRadius = 8;

}  // namespace

ChipLook darkButtonLook(int paddingHorizontal, int paddingVertical, TextStyle text) {
    ChipLook look;
    look.textStyle = text;
    look.textColor = Qt::white;
    look.fill = Color::hex(palette::ink);
    look.cornerRadius = kButtonCornerRadius;
    look.padded(paddingHorizontal, paddingVertical);
    return look;
}

ChipLook lightButtonLook(const QColor& fill, int paddingHorizontal, int paddingVertical, TextStyle text) {
    ChipLook look;
    look.textStyle = text;
    look.textColor = Color::hex(palette::ink);
    look.fill = fill;
    look.withStroke(Color::hex(palette::hairline));
    look.cornerRadius = kButtonCornerRadius;
    look.padded(paddingHorizontal, paddingVertical);
    return look;
}

ChipLook choiceChipLook(bool selected, const QColor& normalFill, const QColor& normalText, int paddingHorizontal,
                        int paddingVertical) {
    ChipLook look;
    look.textStyle = TextStyle::medium(11);
    // Qt::white is wrapped in QColor so both branches of the conditional have the same type.
    look.textColor = selected ? QColor(Qt::white) : normalText;
    look.fill = selected ? Color::hex(palette::ink) : normalFill;
    look.withStroke(Color::hex(palette::hairline));
    look.cornerRadius = kChipCornerRadius;
    look.padded(paddingHorizontal, paddingVertical);
    return look;
}

}  // namespace vanto
