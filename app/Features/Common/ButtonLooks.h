#pragma once

#include "Features/Common/PlainButton.h"

namespace vanto {

/// The screens' recurring button and chip looks, built on `ChipLook`.

/// A dark action button: white text on an "171717" fill, corner radius 6, no stroke.
ChipLook darkButtonLook(int paddingHorizontal, int paddingVertical, TextStyle text = TextStyle::medium(11));

/// A light action button: "171717" text on `fill`, corner radius 6, a one-pixel "EAEAEA" stroke.
ChipLook lightButtonLook(const QColor& fill, int paddingHorizontal, int paddingVertical,
                         TextStyle text = TextStyle::medium(11));

/// One chip of a family that marks the selected one: "171717" fill and white text when
/// `selected`, else `normalFill` and `normalText`; 11 pt medium, corner radius 8 and a one-pixel
/// "EAEAEA" stroke in both states.
ChipLook choiceChipLook(bool selected, const QColor& normalFill, const QColor& normalText, int paddingHorizontal,
                        int paddingVertical);

}  // namespace vanto
