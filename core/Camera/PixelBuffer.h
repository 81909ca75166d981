#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vanto {

/// One camera frame in 32-bit BGRA (bytes B, G, R, A per pixel), rows from the
/// top of the picture down, as the camera delivers it (not mirrored).
/// Copies share the pixels; nobody writes to a buffer once it has been handed on.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::size_t bytesPerRow = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;

    bool isValid() const {
        return width > 0 && height > 0 && pixels && bytesPerRow >= static_cast<std::size_t>(width) * 4 &&
               pixels->size() >= bytesPerRow * static_cast<std::size_t>(height);
    }
    const std::uint8_t* row(int y) const { return pixels->data() + bytesPerRow * static_cast<std::size_t>(y); }

    /// A buffer of the given size filled with one colour.
    static PixelBuffer filled(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                              std::uint8_t a = 255) {
        auto data = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * height * 4);
        for (std::size_t i = 0; i + 3 < data->size(); i += 4) {
            (*data)[i] = b;
            (*data)[i + 1] = g;
            (*data)[i + 2] = r;
            (*data)[i + 3] = a;
        }
        return PixelBuffer{width, height, static_cast<std::size_t>(width) * 4, std::move(data)};
    }
};

}  // namespace vanto
