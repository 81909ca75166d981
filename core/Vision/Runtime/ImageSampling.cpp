#include "Vision/Runtime/ImageSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Vision/Runtime/CpuFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vanto::nn {
namespace {

#if defined(__SSE2__)
/// One BGRA pixel as four floats.
inline __m128 loadPixel(const std::uint8_t* at) {
    std::int32_t bgra;
    std::memcpy(&bgra, at, sizeof(bgra));
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bgra), zero);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
}
#endif

/// How a sample is written: floats in [0, 1], or bytes (the value · 255, rounded to the
/// nearest even integer). The weights carry the scale.
template <typename Out>
struct Output;

template <>
struct Output<float> {
    static constexpr float kScale = 1.0f / 255.0f;
    static void store(float r, float g, float b, float* rgb) {
        rgb[0] = r;
        rgb[1] = g;
        rgb[2] = b;
    }
#if defined(__SSE2__)
    /// Stores the B G R lanes of `bgra` as R G B; with `mayOverrun`, the value after them
    /// may be written too (the next pixel overwrites it).
    static void store(__m128 bgra, float* rgb, bool mayOverrun) {
        const __m128 ordered = _mm_shuffle_ps(bgra, bgra, _MM_SHUFFLE(3, 0, 1, 2));
        if (mayOverrun) {
            _mm_storeu_ps(rgb, ordered);
        } else {
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, ordered);
            rgb[0] = lanes[0];
            rgb[1] = lanes[1];
            rgb[2] = lanes[2];
        }
    }
#endif
};

template <>
struct Output<std::uint8_t> {
    static constexpr float kScale = 1.0f;
    static std::uint8_t toByte(float value) { return static_cast<std::uint8_t>(std::nearbyint(std::clamp(value, 0.0f, 255.0f))); }
    static void store(float r, float g, float b, std::uint8_t* rgb) {
        rgb[0] = toByte(r);
        rgb[1] = toByte(g);
        rgb[2] = toByte(b);
    }
#if defined(__SSE2__)
    static void store(__m128 bgra, std::uint8_t* rgb, bool mayOverrun) {
        const __m128 ordered = _mm_shuffle_ps(bgra, bgra, _MM_SHUFFLE(3, 0, 1, 2));
        const __m128i words = _mm_packs_epi32(_mm_cvtps_epi32(ordered), _mm_setzero_si128());
        const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        if (mayOverrun) {
            std::memcpy(rgb, &bytes, sizeof bytes);
        } else {
            rgb[0] = static_cast<std::uint8_t>(bytes);
            rgb[1] = static_cast<std::uint8_t>(bytes >> 8);
            rgb[2] = static_cast<std::uint8_t>(bytes >> 16);
        }
    }
#endif
};

/// Bilinear sample at (sx, sy) (pixel centres at integers) near or beyond the edges.
template <typename Out>
void sampleAtEdge(const PixelBuffer& frame, float sx, float sy, BorderMode border, Out* rgb) {
    const int lastX = frame.width - 1;
    const int lastY = frame.height - 1;
    if (!(sx > -2.0f && sx < lastX + 2.0f && sy > -2.0f && sy < lastY + 2.0f)) {
        // Far outside (or not a number).
        if (border == BorderMode::zero) {
            rgb[0] = rgb[1] = rgb[2] = Out{0};
            return;
        }
        sx = std::isnan(sx) ? 0.0f : std::clamp(sx, -1.0f, lastX + 1.0f);
        sy = std::isnan(sy) ? 0.0f : std::clamp(sy, -1.0f, lastY + 1.0f);
    }
    const float fx0 = std::floor(sx);
    const float fy0 = std::floor(sy);
    const int x0 = static_cast<int>(fx0);
    const int y0 = static_cast<int>(fy0);
    const float wx = sx - fx0;
    const float wy = sy - fy0;
#if defined(__SSE2__)
    __m128 sum = _mm_setzero_ps();  // B G R A
#else
    float sum[3] = {0, 0, 0};
#endif
    for (int k = 0; k < 4; ++k) {
        int x = x0 + (k & 1);
        int y = y0 + (k >> 1);
        const float weight = ((k & 1) ? wx : 1.0f - wx) * ((k >> 1) ? wy : 1.0f - wy);
        if (x < 0 || x > lastX || y < 0 || y > lastY) {
            if (border == BorderMode::zero) continue;
            x = std::clamp(x, 0, lastX);
            y = std::clamp(y, 0, lastY);
        }
        const std::uint8_t* pixel = frame.row(y) + 4 * x;
#if defined(__SSE2__)
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weight), loadPixel(pixel)));
#else
        sum[0] += weight * pixel[2];
        sum[1] += weight * pixel[1];
        sum[2] += weight * pixel[0];
#endif
    }
    constexpr float kScale = Output<Out>::kScale;
#if defined(__SSE2__)
    Output<Out>::store(_mm_mul_ps(sum, _mm_set1_ps(kScale)), rgb, false);
#else
    Output<Out>::store(sum[0] * kScale, sum[1] * kScale, sum[2] * kScale, rgb);
#endif
}

/// Bilinear blend of the 2 × 2 BGRA pixels at `top` and `bottom` into one RGB pixel.
/// `mayOverrun`: the float after the pixel may be written (the next pixel overwrites it).
template <typename Out>
inline void blend(const std::uint8_t* top, const std::uint8_t* bottom, float wx, float wy, Out* rgb, bool mayOverrun) {
    constexpr float kScale = Output<Out>::kScale;
    const float w00 = (1.0f - wx) * (1.0f - wy) * kScale;
    const float w01 = wx * (1.0f - wy) * kScale;
    const float w10 = (1.0f - wx) * wy * kScale;
    const float w11 = wx * wy * kScale;
#if defined(__SSE2__)
    // The same products and sums as below, in the same order, for the four channels at once.
    __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(w00), loadPixel(top)), _mm_mul_ps(_mm_set1_ps(w01), loadPixel(top + 4)));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w10), loadPixel(bottom)));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w11), loadPixel(bottom + 4)));
    Output<Out>::store(sum, rgb, mayOverrun);
#else
    (void)mayOverrun;
    Output<Out>::store(w00 * top[2] + w01 * top[6] + w10 * bottom[2] + w11 * bottom[6],
                       w00 * top[1] + w01 * top[5] + w10 * bottom[1] + w11 * bottom[5],
                       w00 * top[0] + w01 * top[4] + w10 * bottom[0] + w11 * bottom[4], rgb);
#endif
}

/// The vector form of the blends along a row, for bytes on processors with AVX2; none else.
using RowBlend = int (*)(const std::uint8_t*, std::size_t, const int*, const float*, float, int, std::uint8_t*,
                         const std::uint8_t*);
template <typename Out>
RowBlend rowBlend() {
#if defined(__x86_64__)
    if constexpr (std::is_same_v<Out, std::uint8_t>) {
        if (hasAvx2()) return detail::blendRowBytesAvx2;
    }
#endif
    return nullptr;
}

/// One source row pair and its vertical weights, shared by a whole output row. With
/// `vectors`, the columns inside the frame are blended by rowBlend() where there is one.
template <typename Out>
void sampleAxisAligned(const PixelBuffer& frame, const AffineTransform& outputToSource, int width, int height,
                       BorderMode border, bool vectors, Out* rgb) {
    const int lastX = frame.width - 1;
    const int lastY = frame.height - 1;
    const auto stride = static_cast<std::ptrdiff_t>(frame.bytesPerRow);
    const std::uint8_t* base = frame.pixels->data();
    const auto stepX = static_cast<float>(outputToSource.a);
    // The columns are the same on every row: their positions (accumulated exactly as
    // the general loop does), byte offsets and weights are worked out once.
    struct Column {
        float sx;
        std::ptrdiff_t offset;
        float wx;
        bool inside;
        bool blank;  // with a zero border: no neighbour in the frame, black
    };
    const Out* end = rgb + 3 * static_cast<std::ptrdiff_t>(width) * height;
    std::vector<Column> columns(static_cast<std::size_t>(width));
    int firstInside = width, lastInside = -1;
    {
        float sx = static_cast<float>(outputToSource.mapX(0.5, 0.5) - 0.5);
        for (int u = 0; u < width; ++u, sx += stepX) {
            Column& column = columns[static_cast<std::size_t>(u)];
            column.sx = sx;
            column.inside = sx >= 0.0f && sx < static_cast<float>(lastX);
            column.blank = border == BorderMode::zero && !(sx >= -1.0f && sx < static_cast<float>(lastX) + 1.0f);
            if (column.inside) {
                const int x0 = static_cast<int>(sx);
                column.offset = 4 * static_cast<std::ptrdiff_t>(x0);
                column.wx = sx - static_cast<float>(x0);
                firstInside = std::min(firstInside, u);
                lastInside = u;
            }
        }
    }
    // The inside columns, one run of them (the positions are monotonic), for the vector blend.
    const RowBlend blendRow = vectors && lastInside >= 0 ? rowBlend<Out>() : nullptr;
    const int insideCount = lastInside - firstInside + 1;
    std::vector<int> insideOffsets;
    std::vector<float> insideWeights;
    if (blendRow) {
        for (int u = firstInside; u <= lastInside; ++u) {
            const Column& column = columns[static_cast<std::size_t>(u)];
            if (!column.inside) break;
            insideOffsets.push_back(static_cast<int>(column.offset));
            insideWeights.push_back(column.wx);
        }
    }
    const bool vectorRows = blendRow && static_cast<int>(insideOffsets.size()) == insideCount;
    auto rowY = [&](int v) { return static_cast<float>(outputToSource.mapY(0.5, v + 0.5) - 0.5); };
    auto rowInside = [&](float sy) { return sy >= 0.0f && sy < static_cast<float>(lastY); };
    for (int v = 0; v < height; ++v) {
        const float sy = rowY(v);
        if (v + 1 < height && lastInside >= 0) {
            // The next row's source lines, while this row is being worked on.
            const float nextY = rowY(v + 1);
            if (rowInside(nextY)) {
                const std::uint8_t* top = base + static_cast<std::ptrdiff_t>(nextY) * stride;
                const std::ptrdiff_t begin = columns[static_cast<std::size_t>(firstInside)].offset;
                const std::ptrdiff_t last = columns[static_cast<std::size_t>(lastInside)].offset + 7;
                for (std::ptrdiff_t at = begin; at < last + 64; at += 64) {
                    __builtin_prefetch(top + std::min(at, last));
                    __builtin_prefetch(top + stride + std::min(at, last));
                }
            }
        }
        if (border == BorderMode::zero && !(sy >= -1.0f && sy < static_cast<float>(lastY) + 1.0f)) {
            std::fill(rgb, rgb + 3 * static_cast<std::ptrdiff_t>(width), Out{0});  // the letterbox's bars
            rgb += 3 * static_cast<std::ptrdiff_t>(width);
            continue;
        }
        if (!rowInside(sy)) {
            for (int u = 0; u < width; ++u, rgb += 3) {
                sampleAtEdge(frame, columns[static_cast<std::size_t>(u)].sx, sy, border, rgb);
            }
            continue;
        }
        const int y0 = static_cast<int>(sy);
        const float wy = sy - static_cast<float>(y0);
        const std::uint8_t* topRow = base + y0 * stride;
        for (int u = 0; u < width; ++u, rgb += 3) {
            if (u == firstInside && vectorRows) {
                const int done = blendRow(topRow, frame.bytesPerRow, insideOffsets.data(), insideWeights.data(), wy,
                                          insideCount, reinterpret_cast<std::uint8_t*>(rgb),
                                          reinterpret_cast<const std::uint8_t*>(end));
                u += done;
                rgb += 3 * static_cast<std::ptrdiff_t>(done);
                if (u == width) break;
            }
            const Column& column = columns[static_cast<std::size_t>(u)];
            if (column.blank) {
                rgb[0] = rgb[1] = rgb[2] = Out{0};
                continue;
            }
            if (!column.inside) {
                sampleAtEdge(frame, column.sx, sy, border, rgb);
                continue;
            }
            const float wx = column.wx;
            const std::uint8_t* top = topRow + column.offset;
            const std::uint8_t* bottom = top + stride;
            blend(top, bottom, wx, wy, rgb, rgb + 3 < end);
        }
    }
}

/// The general case: a crop turned by any angle.
template <typename Out>
void sample(const PixelBuffer& frame, const AffineTransform& outputToSource, int width, int height, BorderMode border,
            bool vectors, Out* rgb) {
    if (outputToSource.b == 0 && outputToSource.c == 0) {
        sampleAxisAligned(frame, outputToSource, width, height, border, vectors, rgb);
        return;
    }
    const int lastX = frame.width - 1;
    const int lastY = frame.height - 1;
    const auto stride = static_cast<std::ptrdiff_t>(frame.bytesPerRow);
    const std::uint8_t* base = frame.pixels->data();
    const auto stepX = static_cast<float>(outputToSource.a);
    const auto stepY = static_cast<float>(outputToSource.c);
    const Out* end = rgb + 3 * static_cast<std::ptrdiff_t>(width) * height;
    // A rotated crop walks across the source rows, which the hardware does not foresee
    // (and the frame is usually out of the caches after the previous model run): ask for
    // the pixels a few steps ahead.
    constexpr float kPrefetchPixels = 16;
    const float aheadX = kPrefetchPixels * stepX;
    const float aheadY = kPrefetchPixels * stepY;
    for (int v = 0; v < height; ++v) {
        float sx = static_cast<float>(outputToSource.mapX(0.5, v + 0.5) - 0.5);
        float sy = static_cast<float>(outputToSource.mapY(0.5, v + 0.5) - 0.5);
        for (int u = 0; u < width; ++u, rgb += 3, sx += stepX, sy += stepY) {
            const float px = sx + aheadX;
            const float py = sy + aheadY;
            if (px >= 0.0f && py >= 0.0f && px < static_cast<float>(lastX) && py < static_cast<float>(lastY)) {
                const std::uint8_t* ahead = base + static_cast<int>(py) * stride + 4 * static_cast<int>(px);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + stride);
            }
            // Inside: all four neighbours exist.
            if (sx >= 0.0f && sy >= 0.0f && sx < static_cast<float>(lastX) && sy < static_cast<float>(lastY)) {
                const int x0 = static_cast<int>(sx);
                const int y0 = static_cast<int>(sy);
                const float wx = sx - static_cast<float>(x0);
                const float wy = sy - static_cast<float>(y0);
                const std::uint8_t* top = base + y0 * stride + 4 * x0;
                const std::uint8_t* bottom = top + stride;
                blend(top, bottom, wx, wy, rgb, rgb + 3 < end);
            } else {
                sampleAtEdge(frame, sx, sy, border, rgb);
            }
        }
    }
}

}  // namespace

#if defined(__x86_64__)
// A turned crop gathers its pixels across the frame's rows, and the frame is often out of
// the caches (the palm detector ran in between): gathers that miss wait one by one. Each
// row is read from the crop's left edge to its right edge on that row (the crop turned by
// 45 degrees covers half its bounding box), with a margin for the bilinear neighbours.
void detail::warmUpCrop(const std::uint8_t* pixels, std::size_t bytesPerRow, int frameWidth, int frameHeight,
                        const AffineTransform& t, int width, int height) {
    double top = frameHeight, bottom = 0;
    for (int corner = 0; corner < 4; ++corner) {
        const double u = (corner & 1) ? width : 0;
        const double v = (corner & 2) ? height : 0;
        const double y = t.c * u + t.d * v + t.ty;
        top = std::fmin(top, y);
        bottom = std::fmax(bottom, y);
    }
    const double determinant = t.a * t.d - t.b * t.c;
    if (!(std::fabs(determinant) > 1e-12)) return;
    // Frame to crop: u = (d · (x − tx) − b · (y − ty)) / det, v = (a · (y − ty) − c · (x − tx)) / det.
    // The crop is grown by kMargin frame pixels on every side.
    constexpr double kMargin = 3;
    const double marginU = kMargin / std::fmax(std::hypot(t.a, t.c), 1e-12);
    const double marginV = kMargin / std::fmax(std::hypot(t.b, t.d), 1e-12);
    const int firstRow = static_cast<int>(std::fmin(std::fmax(top - kMargin, 0.0), frameHeight));
    const int lastRow = static_cast<int>(std::fmin(bottom + kMargin, frameHeight - 1.0));
    // Each of the crop's two directions bounds a row by two lines: low <= slope · (x − tx) + base · (y + 0.5 − ty) <= high.
    struct Bounds {
        bool across;        // depends on x: from <= x <= to, each a + b · y
        double fromA, fromB, toA, toB;
        double base, low, high;  // else: the row is in when low <= base · (y + 0.5 − ty) <= high
    };
    auto bounds = [&](double slope, double base, double low, double high) {
        Bounds result{std::fabs(slope) >= 1e-12, 0, 0, 0, 0, base, low, high};
        if (!result.across) return result;
        // x = (limit − base · (y + 0.5 − ty)) / slope + tx
        auto line = [&](double limit, double& a, double& b) {
            b = -base / slope;
            a = (limit - base * (0.5 - t.ty)) / slope + t.tx;
        };
        line(slope > 0 ? low : high, result.fromA, result.fromB);
        line(slope > 0 ? high : low, result.toA, result.toB);
        return result;
    };
    const Bounds along[2] = {bounds(t.d / determinant, -t.b / determinant, -marginU, width + marginU),
                             bounds(-t.c / determinant, t.a / determinant, -marginV, height + marginV)};
    __m128i sink = _mm_setzero_si128();
    for (int y = firstRow; y <= lastRow; ++y) {
        double left = 0, right = frameWidth - 1.0;
        for (const Bounds& b : along) {
            if (b.across) {
                left = std::fmax(left, b.fromA + b.fromB * y);
                right = std::fmin(right, b.toA + b.toB * y);
            } else {
                const double value = b.base * (y + 0.5 - t.ty);
                if (value < b.low || value > b.high) right = -1;
            }
        }
        if (!(left <= right)) continue;
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * bytesPerRow;
        const auto from = static_cast<std::size_t>(left) * 4;
        const auto to = static_cast<std::size_t>(right) * 4;
        for (std::size_t x = from; x <= to; x += 64) sink = _mm_or_si128(sink, _mm_cvtsi32_si128(row[x]));
        sink = _mm_or_si128(sink, _mm_cvtsi32_si128(row[to]));  // the line of the last pixel
    }
    __asm__ volatile("" : : "x"(sink));
}
#endif

void sampleRgb(const PixelBuffer& frame, const AffineTransform& outputToSource, int width, int height,
               BorderMode border, float* rgb) {
    sample(frame, outputToSource, width, height, border, true, rgb);
}

void sampleRgb(const PixelBuffer& frame, const AffineTransform& outputToSource, int width, int height,
               BorderMode border, std::uint8_t* rgb) {
#if defined(__x86_64__)
    const bool turned = outputToSource.b != 0 || outputToSource.c != 0;
    if (turned && border == BorderMode::replicate) {
        if (hasAvx512()) {
            detail::sampleTurnedBytesAvx512(frame.pixels->data(), frame.bytesPerRow, frame.width, frame.height,
                                            outputToSource, width, height, rgb);
            return;
        }
        if (hasAvx2()) {
            detail::sampleTurnedBytesAvx2(frame.pixels->data(), frame.bytesPerRow, frame.width, frame.height,
                                          outputToSource, width, height, rgb);
            return;
        }
    }
#endif
    sample(frame, outputToSource, width, height, border, true, rgb);
}

void detail::sampleRgbPortable(const PixelBuffer& frame, const AffineTransform& outputToSource, int width, int height,
                               BorderMode border, std::uint8_t* rgb) {
    sample(frame, outputToSource, width, height, border, false, rgb);
}

}  // namespace vanto::nn
