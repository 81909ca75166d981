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

/// The frame's bytes of one channel of 8 BGRA pixels, as floats: `select` moves the
/// channel's byte of each pixel to the low byte of its lane and clears the others.
inline __m256 channel(__m256i pixels, __m256i select) {
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(pixels, select));
}

/// The selection of byte `index` of each 32-bit lane, for channel().
inline __m256i channelSelect(int index) {
    const int lane = static_cast<int>(0x80808000u | static_cast<unsigned>(index));
    return _mm256_setr_epi32(lane, lane + 4, lane + 8, lane + 12, lane, lane + 4, lane + 8, lane + 12);
}

/// The 8 bytes (two neighbouring BGRA pixels) at each of four offsets, as a vector.
inline __m256i pixelPairs(const std::uint8_t* pixels, const int* offsets, int a, int b, int c, int d) {
    auto pair = [&](int i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + offsets[i])); };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(pair(a), pair(b))),
                                   _mm_unpacklo_epi64(pair(c), pair(d)), 1);
}

/// The left (even 32-bit lanes) and right (odd lanes) pixels of the pairs of pixels 0, 1, 4, 5
/// in `pairs0145` and of 2, 3, 6, 7 in `pairs2367`, both in order.
inline void splitPairs(__m256i pairs0145, __m256i pairs2367, __m256i& left, __m256i& right) {
    const __m256 a = _mm256_castsi256_ps(pairs0145);
    const __m256 b = _mm256_castsi256_ps(pairs2367);
    left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

/// The bilinear blend of 8 pixels' four BGRA neighbours with weights wx, wy as R G B bytes,
/// 12 to each 128-bit lane: the portable blend's products and sums in its order.
inline __m256i blendEight(__m256i p00, __m256i p01, __m256i p10, __m256i p11, __m256 wx, __m256 wy) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 w00 = _mm256_mul_ps(_mm256_sub_ps(one, wx), _mm256_sub_ps(one, wy));
    const __m256 w01 = _mm256_mul_ps(wx, _mm256_sub_ps(one, wy));
    const __m256 w10 = _mm256_mul_ps(_mm256_sub_ps(one, wx), wy);
    const __m256 w11 = _mm256_mul_ps(wx, wy);
    __m256i packed = _mm256_setzero_si256();
    for (int c = 0; c < 3; ++c) {
        const __m256i select = channelSelect(2 - c);  // R, G, B
        __m256 value =
            _mm256_add_ps(_mm256_mul_ps(w00, channel(p00, select)), _mm256_mul_ps(w01, channel(p01, select)));
        value = _mm256_add_ps(value, _mm256_mul_ps(w10, channel(p10, select)));
        value = _mm256_add_ps(value, _mm256_mul_ps(w11, channel(p11, select)));
        // Bilinear weights sum to one: the value stays within the bytes' range.
        packed = _mm256_or_si256(packed, _mm256_slli_epi32(_mm256_cvtps_epi32(value), 8 * c));
    }
    // Within each 128-bit lane: R G B of its four pixels first, then the spare bytes.
    const __m256i packRgb = _mm256_setr_epi32(0x04020100, 0x09080605, 0x0e0d0c0a, -1, 0x04020100, 0x09080605,
                                              0x0e0d0c0a, -1);
    return _mm256_shuffle_epi8(packed, packRgb);
}

/// Stores the first `count` (up to 8) pixels of blendEight() at `to`; 16 bytes at a time
/// where that stays before `end` (the next pixels overwrite the excess).
inline void storeEight(__m256i packed, int count, std::uint8_t* to, const std::uint8_t* end) {
    for (int half = 0; half < 2 && 4 * half < count; ++half) {
        const int some = count - 4 * half < 4 ? count - 4 * half : 4;
        const __m128i bytes = half == 0 ? _mm256_castsi256_si128(packed) : _mm256_extracti128_si256(packed, 1);
        std::uint8_t* into = to + 12 * half;
        if (some == 4 && into + 16 <= end) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(into), bytes);
        } else {
            alignas(16) std::uint8_t all[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(all), bytes);
            std::memcpy(into, all, static_cast<std::size_t>(3 * some));
        }
    }
}

}  // namespace

int blendRowBytesAvx2(const std::uint8_t* top, std::size_t bytesPerRow, const int* offsets, const float* wx, float wy,
                      int count, std::uint8_t* rgb, const std::uint8_t* end) {
    const std::uint8_t* bottom = top + bytesPerRow;
    const __m256 wys = _mm256_set1_ps(wy);
    int u = 0;
    for (; u + kPixels <= count; u += kPixels, rgb += 3 * kPixels) {
        __m256i p00, p01, p10, p11;
        splitPairs(pixelPairs(top, offsets + u, 0, 1, 4, 5), pixelPairs(top, offsets + u, 2, 3, 6, 7), p00, p01);
        splitPairs(pixelPairs(bottom, offsets + u, 0, 1, 4, 5), pixelPairs(bottom, offsets + u, 2, 3, 6, 7), p10, p11);
        storeEight(blendEight(p00, p01, p10, p11, _mm256_loadu_ps(wx + u), wys), kPixels, rgb, end);
    }
    return u;
}

void sampleTurnedBytesAvx2(const std::uint8_t* pixels, std::size_t bytesPerRow, int frameWidth, int frameHeight,
                           const AffineTransform& outputToSource, int width, int height, std::uint8_t* rgb) {
    const auto* base = reinterpret_cast<const int*>(pixels);
    const auto lastX = static_cast<float>(frameWidth - 1);
    const auto lastY = static_cast<float>(frameHeight - 1);
    const __m256 zeroFloat = _mm256_setzero_ps();
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lastColumn = _mm256_set1_epi32(frameWidth - 1);
    const __m256i lastRow = _mm256_set1_epi32(frameHeight - 1);
    const __m256i rowBytes = _mm256_set1_epi32(static_cast<int>(bytesPerRow));
    const auto stepX = static_cast<float>(outputToSource.a);
    const auto stepY = static_cast<float>(outputToSource.c);
    // Source positions of up to kChunk pixels of kRowsAtOnce rows, the spare lanes of each
    // row's last vector repeating its last position. Each row's positions are added up step
    // by step (the portable order); several rows at once keep the additions from waiting on
    // one another.
    constexpr int kChunk = 256;
    constexpr int kRowsAtOnce = 4;
    alignas(32) float xs[kRowsAtOnce][kChunk];
    alignas(32) float ys[kRowsAtOnce][kChunk];
    warmUpCrop(pixels, bytesPerRow, frameWidth, frameHeight, outputToSource, width, height);
    for (int v0 = 0; v0 < height; v0 += kRowsAtOnce) {
        const int rows = height - v0 < kRowsAtOnce ? height - v0 : kRowsAtOnce;
        float sx[kRowsAtOnce], sy[kRowsAtOnce];
        #pragma GCC unroll 4
        for (int r = 0; r < kRowsAtOnce; ++r) {
            // The transform's own helpers are inline functions of other files: not called here.
            const AffineTransform& t = outputToSource;
            sx[r] = static_cast<float>(t.a * 0.5 + t.b * (v0 + r + 0.5) + t.tx - 0.5);
            sy[r] = static_cast<float>(t.c * 0.5 + t.d * (v0 + r + 0.5) + t.ty - 0.5);
        }
        for (int u0 = 0; u0 < width; u0 += kChunk) {
            const int columns = width - u0 < kChunk ? width - u0 : kChunk;
            for (int u = 0; u < columns; ++u) {
                #pragma GCC unroll 4
                for (int r = 0; r < kRowsAtOnce; ++r) {
                    xs[r][u] = sx[r];
                    ys[r][u] = sy[r];
                    sx[r] += stepX;
                    sy[r] += stepY;
                }
            }
            for (int r = 0; r < rows; ++r) {
                for (int u = columns; u % kPixels != 0; ++u) {
                    xs[r][u] = xs[r][columns - 1];
                    ys[r][u] = ys[r][columns - 1];
                }
            }
            for (int r = 0; r < rows; ++r) {
                const int v = v0 + r;
                // The rows after this one may be written already: nothing is stored past its end.
                const std::uint8_t* rowEnd = rgb + static_cast<std::ptrdiff_t>(3) * width * (v + 1);
                for (int u = 0; u < columns; u += kPixels) {
                    __m256 x = _mm256_load_ps(xs[r] + u);
                    __m256 y = _mm256_load_ps(ys[r] + u);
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
                    const __m256i topLeft = _mm256_add_epi32(top, left);
                    const __m256i bottomLeft = _mm256_add_epi32(bottom, left);
                    __m256i p00, p01, p10, p11;
                    // Away from the frame's left and right edges each pixel's upper and lower
                    // neighbours lie side by side: two 8-byte loads instead of four gathered lanes.
                    const __m256i apart = _mm256_cmpeq_epi32(_mm256_sub_epi32(right, left), _mm256_set1_epi32(4));
                    if (_mm256_movemask_epi8(apart) == -1) {
                        alignas(32) int offsets[2 * kPixels];
                        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), topLeft);
                        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets + kPixels), bottomLeft);
                        // Pairs of pixels 0, 1, 4, 5 and of 2, 3, 6, 7: their even and odd 32-bit
                        // lanes, taken from both, are the left and the right neighbours in order.
                        const std::uint8_t* at = pixels;
                        splitPairs(pixelPairs(at, offsets, 0, 1, 4, 5), pixelPairs(at, offsets, 2, 3, 6, 7), p00, p01);
                        splitPairs(pixelPairs(at, offsets, 8, 9, 12, 13), pixelPairs(at, offsets, 10, 11, 14, 15), p10,
                                   p11);
                    } else {
                        p00 = _mm256_i32gather_epi32(base, topLeft, 1);
                        p01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(top, right), 1);
                        p10 = _mm256_i32gather_epi32(base, bottomLeft, 1);
                        p11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(bottom, right), 1);
                    }
                    const int count = columns - u < kPixels ? columns - u : kPixels;
                    std::uint8_t* to =
                        rgb + static_cast<std::ptrdiff_t>(3) * (static_cast<std::ptrdiff_t>(v) * width + u0 + u);
                    storeEight(blendEight(p00, p01, p10, p11, wx, wy), count, to, rowEnd);
                }
            }
        }
    }
}

}  // namespace vanto::nn::detail

#endif
