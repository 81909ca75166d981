#pragma once

#include <string>
#include <string_view>

namespace vanto {

/// Number texts that never depend on the process locale: the decimal separator is always a point
/// and there is no grouping, whatever LC_NUMERIC or the C++ global locale say.

/// `value` with exactly `decimals` digits after the point, rounded as printf's "%.Nf" rounds
/// ("nan", "inf" and "-inf" for values that are not finite).
std::string fixedText(double value, int decimals);

/// printf-style formatting of one double: `format` holds at most one conversion "%f" or
/// "%.Nf" (N up to 17), and "%%" for a percent sign; every other character is copied as it
/// stands. "%.2fx" turns 1.15 into "1.15x", "%.0f%%" turns 85 into "85%". A '%' that starts
/// no conversion understood here is copied unchanged, and a second conversion is copied as text.
std::string formatNumber(std::string_view format, double value);

}  // namespace vanto
