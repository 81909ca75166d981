#pragma once

#include <string_view>

#include <QColor>

#include "Vision/HandPoseResult.h"

namespace vanto {

/// The application's colours. Every grey of the palette and every pointer-theme colour is
/// written as six hexadecimal digits and turned into a colour by `Color::hex`.
struct Color {
    /// An opaque sRGB colour from hexadecimal text such as "171717": the text is scanned as an
    /// unsigned number (leading white space and a "0x" prefix allowed, stopping at the first
    /// character that is not a hexadecimal digit); bits 16-23, 8-15 and 0-7 give red, green and
    /// blue, higher bits are ignored. Text that does not scan (a leading "#", empty text) gives black.
    static QColor hex(std::string_view text);

    /// The desktop's status colours (green for tracking, orange for paused, red for errors, blue
    /// for news such as an offered update).
    static QColor systemGreen() { return QColor(52, 199, 89); }
    static QColor systemOrange() { return QColor(255, 149, 0); }
    static QColor systemRed() { return QColor(255, 59, 48); }
    static QColor systemBlue() { return QColor(0, 122, 255); }
    /// The accent colour: keyboard focus rings.
    static QColor accent() { return systemBlue(); }

    /// `color` with its alpha set to `opacity` (0 to 1).
    static QColor withOpacity(QColor color, double opacity);

    /// The status colour of a tracking state: green while tracking, orange while paused, red
    /// for a missing permission or a capture error, grey otherwise.
    static QColor trackingState(TrackingState state);
};

/// The grey palette of the screens, as text for `Color::hex`.
namespace palette {
/// Primary text and dark fills.
inline constexpr std::string_view ink = "171717";
/// Secondary text.
inline constexpr std::string_view secondaryText = "777777";
/// Hairline borders of cards, chips and buttons.
inline constexpr std::string_view hairline = "EAEAEA";
/// Card fills and light chips.
inline constexpr std::string_view cardFill = "FAFAFA";
/// Dividers inside cards.
inline constexpr std::string_view divider = "F0F0F0";
}  // namespace palette

}  // namespace vanto
