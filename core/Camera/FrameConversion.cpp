#include "Camera/FrameConversion.h"

#include <jpeglib.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <memory>
#include <mutex>
#include <tuple>

#include "Camera/YuvConversion.h"

namespace vanto {
namespace {

constexpr int kFallbackWidth = 640;
constexpr int kFallbackHeight = 480;

struct FormatInfo {
    std::uint32_t pixelFormat;
    int bytesPerPixel;  // per pixel of a row (YUYV: 2); 0 for a compressed picture
    int cost;           // lower is cheaper to convert
};

constexpr std::array kFormats{
    FormatInfo{V4L2_PIX_FMT_ABGR32, 4, 0}, FormatInfo{V4L2_PIX_FMT_XBGR32, 4, 0},
    FormatInfo{V4L2_PIX_FMT_BGR32, 4, 0},  FormatInfo{V4L2_PIX_FMT_YUYV, 2, 1},
    FormatInfo{V4L2_PIX_FMT_UYVY, 2, 2},   FormatInfo{V4L2_PIX_FMT_BGR24, 3, 3},
    FormatInfo{V4L2_PIX_FMT_RGB24, 3, 4},  FormatInfo{V4L2_PIX_FMT_MJPEG, 0, 5},
    FormatInfo{V4L2_PIX_FMT_JPEG, 0, 5},
};

const FormatInfo* formatInfo(std::uint32_t pixelFormat) {
    for (const auto& info : kFormats) {
        if (info.pixelFormat == pixelFormat) return &info;
    }
    return nullptr;
}

/// Reuses the pixel storage of frames that nobody holds any longer: a steady stream of frames of
/// one size allocates (and clears) nothing after its first few frames. The storage comes back
/// when the last copy of a frame is released, on whichever thread that happens.
class FrameStorage {
public:
    static constexpr std::size_t kMostSpares = 3;

    static FrameStorage& shared() {
        static FrameStorage storage;
        return storage;
    }

    std::shared_ptr<std::vector<std::uint8_t>> take(std::size_t bytes) {
        std::unique_ptr<std::vector<std::uint8_t>> store;
        {
            std::lock_guard guard(spares_->lock);
            auto& list = spares_->list;
            // Storage of another size (an earlier session's) is of no further use.
            std::erase_if(list, [&](const auto& spare) { return spare->size() != bytes; });
            if (!list.empty()) {
                store = std::move(list.back());
                list.pop_back();
            }
        }
        if (!store) store = std::make_unique<std::vector<std::uint8_t>>(bytes);
        return {store.release(), [spares = std::weak_ptr<Spares>(spares_)](std::vector<std::uint8_t>* done) {
                    std::unique_ptr<std::vector<std::uint8_t>> owned(done);
                    if (const auto held = spares.lock()) {
                        std::lock_guard guard(held->lock);
                        if (held->list.size() < kMostSpares) held->list.push_back(std::move(owned));
                    }
                }};
    }

private:
    struct Spares {
        std::mutex lock;
        std::vector<std::unique_ptr<std::vector<std::uint8_t>>> list;
    };
    std::shared_ptr<Spares> spares_ = std::make_shared<Spares>();
};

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
            static const yuv::RowConverter convertYuv = yuv::fastestRowConverter();
            convertYuv(in, out, width, pixelFormat == V4L2_PIX_FMT_YUYV);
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

/// A JPEG decoder whose errors jump back to the call that met them. Only plain C state lives in
/// the functions that set the jump, so jumping out of the library skips no destructor.
struct JpegDecoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};

    JpegDecoder() {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = [](j_common_ptr common) {
            std::longjmp(reinterpret_cast<JpegDecoder*>(common->client_data)->failed, 1);
        };
        errors.output_message = [](j_common_ptr) {};  // a damaged frame is skipped or shown as far as it goes
        jpeg_create_decompress(&info);
        info.client_data = this;
    }
    ~JpegDecoder() { jpeg_destroy_decompress(&info); }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    /// Reads the header and starts decoding to BGRA; false for a picture that is no JPEG.
    bool start(const std::uint8_t* data, std::size_t size) {
        if (setjmp(failed)) return false;
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
        info.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&info);
        return info.output_components == 4;
    }

    /// Decodes the rows into `out`, `stride` bytes apart; false when the data breaks off badly.
    bool readRows(std::uint8_t* out, std::size_t stride) {
        if (setjmp(failed)) return false;
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out + stride * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        return true;
    }
};

/// A camera's JPEG frame (MJPEG frames often leave out the Huffman tables: the decoder then uses
/// the standard ones) decoded straight into BGRA, with the size the picture says it has.
std::optional<PixelBuffer> decodeJpeg(const VideoFrameView& frame) {
    JpegDecoder decoder;
    if (!decoder.start(frame.data, frame.size)) return std::nullopt;
    const int width = static_cast<int>(decoder.info.output_width);
    const int height = static_cast<int>(decoder.info.output_height);
    const std::size_t outStride = static_cast<std::size_t>(width) * 4;
    auto pixels = FrameStorage::shared().take(outStride * static_cast<std::size_t>(height));
    if (!decoder.readRows(pixels->data(), outStride)) return std::nullopt;
    return PixelBuffer{width, height, outStride, std::move(pixels)};
}

}  // namespace

bool canConvertToBGRA(std::uint32_t pixelFormat) { return formatInfo(pixelFormat) != nullptr; }

std::optional<PixelBuffer> convertToBGRA(const VideoFrameView& frame) {
    const FormatInfo* info = formatInfo(frame.format.pixelFormat);
    const int width = frame.format.width;
    const int height = frame.format.height;
    if (!info || width <= 0 || height <= 0 || !frame.data) return std::nullopt;
    if (info->bytesPerPixel == 0) return decodeJpeg(frame);
    // Packed YUV rows hold whole pixel pairs.
    const std::size_t rowWidth = info->bytesPerPixel == 2 ? static_cast<std::size_t>(width + 1) / 2 * 2
                                                          : static_cast<std::size_t>(width);
    const std::size_t packedRow = rowWidth * static_cast<std::size_t>(info->bytesPerPixel);
    const std::size_t stride = frame.format.bytesPerLine != 0 ? frame.format.bytesPerLine : packedRow;
    if (stride < packedRow) return std::nullopt;
    if (frame.size < stride * static_cast<std::size_t>(height - 1) + packedRow) return std::nullopt;

    const std::size_t outStride = static_cast<std::size_t>(width) * 4;
    auto pixels = FrameStorage::shared().take(outStride * static_cast<std::size_t>(height));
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

namespace yuv {

namespace {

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

}  // namespace

void convertRowPortable(const std::uint8_t* in, std::uint8_t* out, int width, bool lumaFirst) {
    const int y0 = lumaFirst ? 0 : 1, u = lumaFirst ? 1 : 0, y1 = lumaFirst ? 2 : 3, v = lumaFirst ? 3 : 2;
    int x = 0;
    for (; x + 1 < width; x += 2, in += 4, out += 8) {
        const Chroma chroma(in[u], in[v]);
        yuvToBGRA(in[y0], chroma, out);
        yuvToBGRA(in[y1], chroma, out + 4);
    }
    if (x < width) yuvToBGRA(in[y0], Chroma(in[u], in[v]), out);  // odd width: the last pair is half used
}

RowConverter fastestRowConverter() { return hasAvx2() ? &convertRowAvx2 : &convertRowPortable; }

}  // namespace yuv

}  // namespace vanto
