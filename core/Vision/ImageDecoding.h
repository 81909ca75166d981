#pragma once

#include <filesystem>
#include <optional>

#include "Camera/PixelBuffer.h"

namespace vanto {

struct ImageSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

/// The size that the header of a JPEG, PNG, BMP, ... file gives, read without decoding the
/// pixels. None when the file is missing or its header is not one of an image.
std::optional<ImageSize> readImageSize(const std::filesystem::path& path);

/// Reads a JPEG, PNG, BMP, ... file into a BGRA frame (opaque alpha for images
/// without one). None when the file is missing or not a decodable image.
std::optional<PixelBuffer> decodeImageToBGRA(const std::filesystem::path& path);

}  // namespace vanto
