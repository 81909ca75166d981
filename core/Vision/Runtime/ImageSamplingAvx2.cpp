// The byte crop with replicated borders in AVX2: eight output pixels at a time, their four
// neighbours gathered from the frame. It gives the portable bytes: the same positions
// (added up step by step along a row), the same edge rules, weights, products and sums in
// the same order. Built for those instructions alone and only called after the processor
// was checked; it uses no library templates.
#include "Vision/Runtime/ImageSampling.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

namespace vanto::nn::detail {
namespace {

constexpr int kPixels = 8;

/// The frame's bytes of channel `shift / 8` of 8 BGRA pixels, as floats.
inline __m256 channel(__m256i pixels, int shift) {
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(pixels, shift), _mm256_set1_epi32(0xff)));
}

}  // namespace

void sampleTurnedBytesAvx2(const std::uint8_t* pixels, std::size_t bytesPerRow, int frameWidth, int frameHeight,
                           const AffineTransform& outputToSource, int width, int height, std::uint8_t* rgb) {
    const auto* base = reinterpret_cast<const int*>(pixels);
    const auto lastX = static_cast<float>(frameWidth - 1);
    const auto lastY = static_cast<float>(frameHeight - 1);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 zeroFloat = _mm256_setzero_ps();
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lastColumn = _mm256_set1_epi32(frameWidth - 1);
    const __m256i lastRow = _mm256_set1_epi32(frameHeight - 1);
    const __m256i rowBytes = _mm256_set1_epi32(static_cast<int>(bytesPerRow));
    // Within each 128-bit lane: R G B of its four pixels first, then the spare bytes.
    const __m256i packRgb = _mm256_setr_epi32(0x04020100, 0x09080605, 0x0e0d0c0a, -1, 0x04020100, 0x09080605,
                                              0x0e0d0c0a, -1);
    const auto stepX = static_cast<float>(outputToSource.a);
    const auto stepY = static_cast<float>(outputToSource.c);
    // Source positions of up to kChunk pixels of a row, the spare lanes of the last vector
    // repeating the last position.
    constexpr int kChunk = 256;
    alignas(32) float xs[kChunk];
    alignas(32) float ys[kChunk];
    std::uint8_t* const end = rgb + static_cast<std::ptrdiff_t>(3) * width * height;
    warmUpCrop(pixels, bytesPerRow, frameWidth, frameHeight, outputToSource, width, height);
    for (int v = 0; v < height; ++v) {
        // The transform's own helpers are inline functions of other files: not called here.
        const AffineTransform& t = outputToSource;
        float sx = static_cast<float>(t.a * 0.5 + t.b * (v + 0.5) + t.tx - 0.5);
        float sy = static_cast<float>(t.c * 0.5 + t.d * (v + 0.5) + t.ty - 0.5);
        for (int u0 = 0; u0 < width; u0 += kChunk) {
            const int columns = width - u0 < kChunk ? width - u0 : kChunk;
            for (int u = 0; u < columns; ++u, sx += stepX, sy += stepY) {
                xs[u] = sx;
                ys[u] = sy;
            }
            for (int u = columns; u % kPixels != 0; ++u) {
                xs[u] = xs[columns - 1];
                ys[u] = ys[columns - 1];
            }
            for (int u = 0; u < columns; u += kPixels) {
                __m256 x = _mm256_load_ps(xs + u);
                __m256 y = _mm256_load_ps(ys + u);
                // Far outside (or not a number), a sample is the nearest edge pixel's.
                const __m256 near = _mm256_and_ps(
                    _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(-2.0f), _CMP_GT_OQ),
                                  _mm256_cmp_ps(x, _mm256_set1_ps(lastX + 2.0f), _CMP_LT_OQ)),
                    _mm256_and_ps(_mm256_cmp_ps(y, _mm256_set1_ps(-2.0f), _CMP_GT_OQ),
                                  _mm256_cmp_ps(y, _mm256_set1_ps(lastY + 2.0f), _CMP_LT_OQ)));
                auto limited = [&](__m256 s, float last) {
                    const __m256 clamped =
                        _mm256_min_ps(_mm256_max_ps(s, _mm256_set1_ps(-1.0f)), _mm256_set1_ps(last + 1.0f));
                    return _mm256_blendv_ps(clamped, zeroFloat, _mm256_cmp_ps(s, s, _CMP_UNORD_Q));
                };
                x = _mm256_blendv_ps(limited(x, lastX), x, near);
                y = _mm256_blendv_ps(limited(y, lastY), y, near);
                const __m256 floorX = _mm256_floor_ps(x);
                const __m256 floorY = _mm256_floor_ps(y);
                const __m256 wx = _mm256_sub_ps(x, floorX);
                const __m256 wy = _mm256_sub_ps(y, floorY);
                const __m256i x0 = _mm256_cvttps_epi32(floorX);
                const __m256i y0 = _mm256_cvttps_epi32(floorY);
                auto column = [&](__m256i c) {
                    return _mm256_slli_epi32(_mm256_min_epi32(_mm256_max_epi32(c, zero), lastColumn), 2);
                };
                auto row = [&](__m256i r) {
                    return _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(r, zero), lastRow), rowBytes);
                };
                const __m256i left = column(x0);
                const __m256i right = column(_mm256_add_epi32(x0, _mm256_set1_epi32(1)));
                const __m256i top = row(y0);
                const __m256i bottom = row(_mm256_add_epi32(y0, _mm256_set1_epi32(1)));
                const __m256i p00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(top, left), 1);
                const __m256i p01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(top, right), 1);
                const __m256i p10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(bottom, left), 1);
                const __m256i p11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(bottom, right), 1);
                const __m256 w00 = _mm256_mul_ps(_mm256_sub_ps(one, wx), _mm256_sub_ps(one, wy));
                const __m256 w01 = _mm256_mul_ps(wx, _mm256_sub_ps(one, wy));
                const __m256 w10 = _mm256_mul_ps(_mm256_sub_ps(one, wx), wy);
                const __m256 w11 = _mm256_mul_ps(wx, wy);
                __m256i packed = zero;
                for (int c = 0; c < 3; ++c) {
                    const int shift = 16 - 8 * c;  // R, G, B
                    __m256 value = _mm256_add_ps(_mm256_mul_ps(w00, channel(p00, shift)),
                                                 _mm256_mul_ps(w01, channel(p01, shift)));
                    value = _mm256_add_ps(value, _mm256_mul_ps(w10, channel(p10, shift)));
                    value = _mm256_add_ps(value, _mm256_mul_ps(w11, channel(p11, shift)));
                    // Bilinear weights sum to one: the value stays within the bytes' range.
                    packed = _mm256_or_si256(packed, _mm256_slli_epi32(_mm256_cvtps_epi32(value), 8 * c));
                }
                packed = _mm256_shuffle_epi8(packed, packRgb);
                const int count = columns - u < kPixels ? columns - u : kPixels;
                std::uint8_t* to =
                    rgb + static_cast<std::ptrdiff_t>(3) * (static_cast<std::ptrdiff_t>(v) * width + u0 + u);
                for (int half = 0; half < 2 && 4 * half < count; ++half) {
                    const int some = count - 4 * half < 4 ? count - 4 * half : 4;
                    const __m128i bytes =
                        half == 0 ? _mm256_castsi256_si128(packed) : _mm256_extracti128_si256(packed, 1);
                    std::uint8_t* into = to + 12 * half;
                    if (some == 4 && into + 16 <= end) {
                        // The next pixels overwrite the excess.
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(into), bytes);
                    } else {
                        alignas(16) std::uint8_t all[16];
                        _mm_store_si128(reinterpret_cast<__m128i*>(all), bytes);
                        std::memcpy(into, all, static_cast<std::size_t>(3 * some));
                    }
                }
            }
        }
    }
}

}  // namespace vanto::nn::detail

#endif
