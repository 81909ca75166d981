#pragma once

#include <filesystem>
#include <optional>

#include "Camera/PixelBuffer.h"

namespace vanto {

/// Reads a JPEG, PNG, BMP, ... file into a BGRA frame (opaque alpha for images
/// without one). None when the file is missing or not a decodable image.
std::optional<PixelBuffer> decodeImageToBGRA(const std::filesystem::path& path);

}  // namespace vanto
