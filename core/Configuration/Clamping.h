#pragma once

#include <cmath>
#include <type_traits>

namespace vanto::detail {

/// Lowers a value above `upper` to `upper`, then raises a value below `lower` to `lower`;
/// a floating-point value that is not a number becomes `lower`. The bounds are valid values.
template <typename T>
void clampInPlace(T& value, T lower, T upper) {
    if (value > upper) value = upper;
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(value)) value = lower;
    }
    if (value < lower) value = lower;
}

}  // namespace vanto::detail
