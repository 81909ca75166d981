/*
 * Tests formatNumber and fixedText. formatNumber fills the first floating conversion of a
 * printf-style format with one double and writes a point as the decimal separator even under a
 * comma locale. fixedText renders a value with a given number of decimals, rounded exactly as
 * printf would.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Utilities/NumberFormat.h"
#include "support/CommaLocale.h"

namespace vanto {
namespace {

using testing::CommaLocale;

TEST(NumberFormatTests, FormatsLikePrintfWithAPointWhateverTheLocale) {
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // A format with no floating conversion, or with a second one, keeps that text as written; only
    // the first %f-style conversion is filled.
    const Case cases[] = {
        {"%.2fx", 1.15, "1.15x"},
        {"%.2f", 0.32, "0.32"},
        {"%.1f Hz", 1.0, "1.0 Hz"},
        {"%.3f", 0.007, "0.007"},
        {"%.0f FPS", 29.6, "30 FPS"},
        {"%.1f ms", 12.34, "12.3 ms"},
        {"%.0f%%", 85.0, "85%"},
        {"30 FPS \xE2\x80\xA2 %.1f ms", 4.25, "30 FPS \xE2\x80\xA2 4.2 ms"},  // 4.25 is 4.2499... in binary
        {"%.1f \xC3\x97/s", 0.55, "0.6 \xC3\x97/s"},
        {"%.0f ms", 1234567.0, "1234567 ms"},
        {"%f", 0.5, "0.500000"},
        {"%.1f", -0.04, "-0.0"},
        {"no conversion", 3.0, "no conversion"},
        {"%d items", 3.0, "%d items"},
        {"%.1f and %.1f", 2.0, "2.0 and %.1f"},
        {"%.2f", std::numeric_limits<double>::quiet_NaN(), "nan"},
        {"%.2f", -std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatNumber(c.format, c.value), c.expected) << c.format << " " << c.value;
    }
    // The same cases run again under a locale whose decimal separator is a comma; the output must
    // not change.
    CommaLocale comma;
    for (const Case& c : cases) {
        EXPECT_EQ(formatNumber(c.format, c.value), c.expected) << "comma locale: " << c.format;
    }
    EXPECT_EQ(fixedText(1.155, 2), "1.16");
}

TEST(NumberFormatTests, RoundsAsPrintfDoes) {
    // printf rounds the exact binary value; the shown text must match it on every grid value.
    for (int i = 0; i <= 400; ++i) {
        // Values run from 0.2 to 20.2 in steps of 0.05, so many land on a decimal rounding
        // midpoint that binary cannot hold exactly.
        const double value = i * 0.05 + 0.2;
        for (int decimals : {0, 1, 2, 3}) {
            char expected[64];
            // The expected text comes from snprintf itself, so any rounding difference shows.
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            EXPECT_EQ(fixedText(value, decimals), expected) << value << " " << decimals;
        }
    }
}

}  // namespace
}  // namespace vanto
