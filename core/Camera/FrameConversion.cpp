#include "Camera/FrameConversion.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <array>
#include <tuple>

namespace vanto {
namespace {

constexpr int kFallbackWidth = 640;
constexpr int kFallbackHeight = 480;

struct FormatInfo {
    std::uint32_t pixelFormat;
    int bytesPerPixel;  // per pixel of a row (YUYV: 2)
    int cost;           // lower is cheaper to convert
};

constexpr std::array kFormats{
    FormatInfo{V4L2_PIX_FMT_ABGR32, 4, 0}, FormatInfo{V4L2_PIX_FMT_XBGR32, 4, 0},
    FormatInfo{V4L2_PIX_FMT_BGR32, 4, 0},  FormatInfo{V4L2_PIX_FMT_YUYV, 2, 1},
    FormatInfo{V4L2_PIX_FMT_UYVY, 2, 2},   FormatInfo{V4L2_PIX_FMT_BGR24, 3, 3},
    FormatInfo{V4L2_PIX_FMT_RGB24, 3, 4},
};

const FormatInfo* formatInfo(std::uint32_t pixelFormat) {
    for (const auto& info : kFormats) {
        if (info.pixelFormat == pixelFormat) return &info;
    }
    return nullptr;
}

inline std::uint8_t clampByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// BT.601, limited range, fixed point (8 fractional bits). The chroma terms are shared by a pixel pair.
struct Chroma {
    int blue, green, red;
    Chroma(int u, int v) : blue(516 * (u - 128)), green(-100 * (u - 128) - 208 * (v - 128)), red(409 * (v - 128)) {}
};

inline void yuvToBGRA(int y, const Chroma& chroma, std::uint8_t* out) {
    const int c = 298 * (y - 16) + 128;
    out[0] = clampByte((c + chroma.blue) >> 8);
    out[1] = clampByte((c + chroma.green) >> 8);
    out[2] = clampByte((c + chroma.red) >> 8);
    out[3] = 255;
}

void convertRow(std::uint32_t pixelFormat, const std::uint8_t* in, std::uint8_t* out, int width) {
    switch (pixelFormat) {
        case V4L2_PIX_FMT_ABGR32:
            std::copy(in, in + static_cast<std::size_t>(width) * 4, out);
            break;
        case V4L2_PIX_FMT_XBGR32:
        case V4L2_PIX_FMT_BGR32:
            for (int x = 0; x < width; ++x, in += 4, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
            break;
        case V4L2_PIX_FMT_YUYV:
        case V4L2_PIX_FMT_UYVY: {
            const bool yFirst = pixelFormat == V4L2_PIX_FMT_YUYV;
            const int y0 = yFirst ? 0 : 1, u = yFirst ? 1 : 0, y1 = yFirst ? 2 : 3, v = yFirst ? 3 : 2;
            int x = 0;
            for (; x + 1 < width; x += 2, in += 4, out += 8) {
                const Chroma chroma(in[u], in[v]);
                yuvToBGRA(in[y0], chroma, out);
                yuvToBGRA(in[y1], chroma, out + 4);
            }
            if (x < width) yuvToBGRA(in[y0], Chroma(in[u], in[v]), out);  // odd width: the last pair is half used
            break;
        }
        case V4L2_PIX_FMT_BGR24:
        case V4L2_PIX_FMT_RGB24: {
            const int r = pixelFormat == V4L2_PIX_FMT_RGB24 ? 0 : 2, b = 2 - r;
            for (int x = 0; x < width; ++x, in += 3, out += 4) {
                out[0] = in[b];
                out[1] = in[1];
                out[2] = in[r];
                out[3] = 255;
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

bool canConvertToBGRA(std::uint32_t pixelFormat) { return formatInfo(pixelFormat) != nullptr; }

std::optional<PixelBuffer> convertToBGRA(const VideoFrameView& frame) {
    const FormatInfo* info = formatInfo(frame.format.pixelFormat);
    const int width = frame.format.width;
    const int height = frame.format.height;
    if (!info || width <= 0 || height <= 0 || !frame.data) return std::nullopt;
    // Packed YUV rows hold whole pixel pairs.
    const std::size_t rowWidth = info->bytesPerPixel == 2 ? static_cast<std::size_t>(width + 1) / 2 * 2
                                                          : static_cast<std::size_t>(width);
    const std::size_t packedRow = rowWidth * static_cast<std::size_t>(info->bytesPerPixel);
    const std::size_t stride = frame.format.bytesPerLine != 0 ? frame.format.bytesPerLine : packedRow;
    if (stride < packedRow) return std::nullopt;
    if (frame.size < stride * static_cast<std::size_t>(height - 1) + packedRow) return std::nullopt;

    const std::size_t outStride = static_cast<std::size_t>(width) * 4;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(outStride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        convertRow(info->pixelFormat, frame.data + stride * static_cast<std::size_t>(y),
                   pixels->data() + outStride * static_cast<std::size_t>(y), width);
    }
    return PixelBuffer{width, height, outStride, std::move(pixels)};
}

VideoFormatOption chooseCaptureFormat(const std::vector<VideoFormatOption>& options) {
    std::vector<VideoFormatOption> readable;
    for (const auto& option : options) {
        if (canConvertToBGRA(option.pixelFormat) && option.width > 0 && option.height > 0) readable.push_back(option);
    }
    if (readable.empty()) {
        // Nothing listed that we read: ask for BGR24, which libv4l2 makes from most formats.
        return VideoFormatOption{V4L2_PIX_FMT_BGR24, kFallbackWidth, kFallbackHeight, 0, true};
    }
    auto area = [](const VideoFormatOption& o) { return static_cast<long long>(o.width) * o.height; };
    int width = 0, height = 0;
    const bool hasPreferred = std::any_of(readable.begin(), readable.end(), [](const VideoFormatOption& o) {
        return o.width == kPreferredCaptureWidth && o.height == kPreferredCaptureHeight;
    });
    if (hasPreferred) {
        width = kPreferredCaptureWidth;
        height = kPreferredCaptureHeight;
    } else {
        const auto largest = std::max_element(readable.begin(), readable.end(), [&](const auto& a, const auto& b) {
            return std::make_tuple(area(a), a.maxFramesPerSecond) < std::make_tuple(area(b), b.maxFramesPerSecond);
        });
        width = largest->width;
        height = largest->height;
    }
    // Best first: highest rate, native, cheapest.
    auto rank = [](const VideoFormatOption& o) {
        return std::make_tuple(-o.maxFramesPerSecond, o.emulated, formatInfo(o.pixelFormat)->cost);
    };
    const VideoFormatOption* best = nullptr;
    for (const auto& option : readable) {
        if (option.width != width || option.height != height) continue;
        if (!best || rank(option) < rank(*best)) best = &option;
    }
    return *best;
}

}  // namespace vanto
