#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vanto::detail {

/// The title at the enumerator's position in `titles` (declaration order).
template <typename Enum, std::size_t N>
constexpr std::string_view titleAt(const std::array<std::string_view, N>& titles, Enum value) {
    return titles[static_cast<std::size_t>(value)];
}

/// The enumerator whose title equals `text` exactly (case-sensitive); none otherwise.
template <typename Enum, std::size_t N>
constexpr std::optional<Enum> enumFromTitle(const std::array<std::string_view, N>& titles, std::string_view text) {
    for (std::size_t index = 0; index < N; ++index) {
        if (titles[index] == text) return static_cast<Enum>(index);
    }
    return std::nullopt;
}

}  // namespace vanto::detail
