#pragma once

#include <cstdint>

namespace vanto {

/// A premultiplied ARGB pixel times `coverage` / 255, rounded as Qt blends.
inline std::uint32_t scaledPixel(std::uint32_t pixel, std::uint32_t coverage) {
    constexpr std::uint32_t kEvenBytes = 0x00FF00FFu;
    std::uint32_t even = (pixel & kEvenBytes) * coverage;
    even = ((even + ((even >> 8) & kEvenBytes) + 0x00800080u) >> 8) & kEvenBytes;
    std::uint32_t odd = ((pixel >> 8) & kEvenBytes) * coverage;
    odd = (odd + ((odd >> 8) & kEvenBytes) + 0x00800080u) & ~kEvenBytes;
    return even | odd;
}

/// `source` (premultiplied) laid over `destination` (premultiplied).
inline std::uint32_t sourceOver(std::uint32_t source, std::uint32_t destination) {
    return source + scaledPixel(destination, 255u - (source >> 24));
}

}  // namespace vanto
