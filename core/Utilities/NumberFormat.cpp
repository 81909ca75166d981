/*
 * Produces number text independent of locale: fixedText uses std::to_chars, which ignores the
 * locale, and formatNumber scans the format once, copying text, turning "%%" into "%" and
 * replacing the first understood conversion with fixedText.
 */
#include "Utilities/NumberFormat.h"

#include <charconv>
#include <cmath>

namespace vanto {

namespace {

constexpr int kDefaultDecimals = 6;
constexpr int kMaximumDecimals = 17;

/// Reads a conversion "%f" or "%.Nf" at `position` (which holds '%'); its length and decimals.
bool readConversion(std::string_view format, std::size_t position, std::size_t& length, int& decimals) {
    std::size_t i = position + 1;
    decimals = kDefaultDecimals;
    if (i < format.size() && format[i] == '.') {
        ++i;
        int digits = 0;
        decimals = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            decimals = decimals * 10 + (format[i] - '0');
            // A third digit ends the attempt: "%.123f" is copied as text.
            if (++digits > 2) return false;
            ++i;
        }
        if (decimals > kMaximumDecimals) return false;
    }
    // "%.f" is accepted with 0 decimals, since decimals was reset when the point was read.
    if (i >= format.size() || format[i] != 'f') return false;
    // From '%' through 'f': "%.2f" gives 4.
    length = i + 1 - position;
    return true;
}

}  // namespace

std::string fixedText(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[400];  // the longest double in fixed notation with 17 decimals fits
    // A negative decimal count is treated as 0.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    return std::string(buffer, result.ptr);
}

std::string formatNumber(std::string_view format, double value) {
    std::string text;
    text.reserve(format.size() + 16);
    bool converted = false;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            text += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            i += 2;
            continue;
        }
        std::size_t length = 0;
        int decimals = 0;
        if (!converted && readConversion(format, i, length, decimals)) {
            text += fixedText(value, decimals);
            converted = true;
            i += length;
            continue;
        }
        // An unrecognized '%' is copied alone and scanning resumes after it, so "%d" stays "%d".
        text += format[i++];
    }
    return text;
}

}  // namespace vanto
