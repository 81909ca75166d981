#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Camera/PixelBuffer.h"
#include "Camera/VideoDevice.h"

namespace vanto {

/// The frame size asked of every camera that offers it.
constexpr int kPreferredCaptureWidth = 1280;
constexpr int kPreferredCaptureHeight = 720;

/// Whether `convertToBGRA` reads this pixel format (YUYV, UYVY, 24-bit RGB/BGR, 32-bit BGRA/BGRX,
/// MJPEG/JPEG). Other compressed formats reach us already converted by libv4l2.
bool canConvertToBGRA(std::uint32_t pixelFormat);

/// Converts one frame into a new BGRA buffer (packed YUV as BT.601 limited range; JPEG decoded
/// straight to BGRA, at the size the picture says). The buffers' storage is reused once every
/// copy of an earlier frame of the same size is gone. None for an unknown format, a frame shorter
/// than its format needs or a JPEG that cannot be decoded.
std::optional<PixelBuffer> convertToBGRA(const VideoFrameView& frame);

/// The format to ask a device for: 1280×720 when any readable format offers it, else
/// the largest size offered, else 640×480; at that size the highest frame rate, then a
/// native format before a converted one, then the cheapest conversion.
VideoFormatOption chooseCaptureFormat(const std::vector<VideoFormatOption>& options);

}  // namespace vanto
