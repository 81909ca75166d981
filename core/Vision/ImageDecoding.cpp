/*
 * Reads image files through stb_image: a header-only size query, and a full decode that is
 * converted from stb's RGBA byte order into a packed BGRA PixelBuffer.
 */
#include "Vision/ImageDecoding.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO_WRITE
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace vanto {

std::optional<ImageSize> readImageSize(const std::filesystem::path& path) {
    ImageSize size;
    int channels = 0;
    // stbi_info reads only the header, so no pixel memory is allocated.
    if (!stbi_info(path.c_str(), &size.width, &size.height, &channels)) return std::nullopt;
    if (size.width <= 0 || size.height <= 0) return std::nullopt;
    return size;
}

std::optional<PixelBuffer> decodeImageToBGRA(const std::filesystem::path& path) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // Asking for 4 channels makes stb add opaque alpha to images without one. The unique_ptr frees
    // the stb buffer on every return path.
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load(path.c_str(), &width, &height, &channels, 4),
                                                    stbi_image_free);
    if (!rgba || width <= 0 || height <= 0) return std::nullopt;
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Guards the × 4 below against overflowing size_t.
    if (pixelCount > std::numeric_limits<std::size_t>::max() / 4) return std::nullopt;
    auto bgra = std::make_shared<std::vector<std::uint8_t>>(pixelCount * 4);
    const stbi_uc* source = rgba.get();
    std::uint8_t* target = bgra->data();
    // Swaps the first and third bytes of each pixel (RGBA to BGRA); green and alpha stay put.
    for (std::size_t i = 0; i < pixelCount; ++i, source += 4, target += 4) {
        target[0] = source[2];
        target[1] = source[1];
        target[2] = source[0];
        target[3] = source[3];
    }
    // Rows are packed with no padding, so the stride is width × 4.
    return PixelBuffer{width, height, static_cast<std::size_t>(width) * 4, std::move(bgra)};
}

}  // namespace vanto
