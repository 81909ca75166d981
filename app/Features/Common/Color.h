#pragma once

#include <string_view>

#include <QColor>

namespace vanto {

/// The application's colours. Every grey of the palette and every pointer-theme colour is
/// written as six hexadecimal digits and turned into a colour by `Color::hex`.
struct Color {
    /// An opaque sRGB colour from hexadecimal text such as "171717": the text is scanned as an
    /// unsigned number (leading white space and a "0x" prefix allowed, stopping at the first
    /// character that is not a hexadecimal digit); bits 16-23, 8-15 and 0-7 give red, green and
    /// blue, higher bits are ignored. Text that does not scan (a leading "#", empty text) gives black.
    static QColor hex(std::string_view text);

    /// The desktop's status colours (green for tracking, orange for paused, red for errors).
    static QColor systemGreen() { return QColor(52, 199, 89); }
    static QColor systemOrange() { return QColor(255, 149, 0); }
    static QColor systemRed() { return QColor(255, 59, 48); }
};

}  // namespace vanto
