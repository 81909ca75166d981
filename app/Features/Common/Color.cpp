/*
 * Turns palette text into opaque colours with a small hexadecimal scanner, clamps opacities, and
 * maps tracking states to status colours. hex takes the low 24 bits of the scanned number as red,
 * green and blue.
 */
#include "Features/Common/Color.h"

#include <cctype>
#include <cstdint>

namespace vanto {

namespace {

// Returns -1 for any other character, which ends the scan.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// Scans a hexadecimal unsigned 64-bit number; 0 when nothing can be read. Digits past 64 bits
/// overflow the way an unsigned shift does, which only touches the bits the colour ignores.
std::uint64_t scanHexadecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // The prefix is skipped only when a hex digit follows it, so "0x" alone scans the leading 0,
    // stops at 'x' and gives 0.
    if (text.size() - i >= 3 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        hexDigitValue(text[i + 2]) >= 0) {
        i += 2;
    }
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0) break;
        // Each digit shifts in four bits: "171717" gives 0x171717, so red, green and blue are each
        // 0x17 (23).
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

}  // namespace

QColor Color::hex(std::string_view text) {
    const std::uint64_t value = scanHexadecimal(text);
    return QColor::fromRgb(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                           static_cast<int>(value & 0xFF));
}

QColor Color::withOpacity(QColor color, double opacity) {
    // Out-of-range opacities are clamped, so 1.5 becomes 1 and -0.2 becomes 0.
    color.setAlphaF(static_cast<float>(opacity < 0 ? 0 : opacity > 1 ? 1 : opacity));
    return color;
}

QColor Color::trackingState(TrackingState state) {
    switch (state) {
    case TrackingState::permissionRequired:
    case TrackingState::accessibilityRequired:
    case TrackingState::error: return systemRed();
    case TrackingState::tracking: return systemGreen();
    case TrackingState::paused: return systemOrange();
    case TrackingState::unavailable:
    case TrackingState::ready:
    case TrackingState::noHandDetected:
    case TrackingState::trackingUnstable: break;
    }
    // The states in the listed break group fall through to the secondary-text grey.
    return hex(palette::secondaryText);
}

}  // namespace vanto
