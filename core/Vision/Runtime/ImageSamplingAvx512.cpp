// The byte crop with replicated borders in AVX-512: sixteen output pixels at a time,
// their four neighbours gathered from the frame. Built for those instructions alone
// and only called after the processor was checked; it uses no library templates.
#include "Vision/Runtime/ImageSampling.h"

#if defined(__x86_64__)

#include <immintrin.h>

// GCC 12's AVX-512 headers start some intrinsics from deliberately undefined vectors.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace vanto::nn::detail {
namespace {

/// The frame's bytes of channel `shift / 8` of 16 BGRA pixels, as floats.
inline __m512 channel(__m512i pixels, int shift) {
    return _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(pixels, static_cast<unsigned>(shift)),
                                               _mm512_set1_epi32(0xff)));
}

}  // namespace

void sampleTurnedBytesAvx512(const std::uint8_t* pixels, std::size_t bytesPerRow, int frameWidth, int frameHeight,
                             const AffineTransform& outputToSource, int width, int height, std::uint8_t* rgb) {
    const std::uint8_t* base = pixels;
    const auto stride = static_cast<int>(bytesPerRow);
    const __m512 lastX = _mm512_set1_ps(static_cast<float>(frameWidth - 1));
    const __m512 lastY = _mm512_set1_ps(static_cast<float>(frameHeight - 1));
    const __m512 minusOne = _mm512_set1_ps(-1.0f);
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lastColumn = _mm512_set1_epi32(frameWidth - 1);
    const __m512i lastRow = _mm512_set1_epi32(frameHeight - 1);
    const __m512i rowBytes = _mm512_set1_epi32(stride);
    const __m512 lanes = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512 stepX = _mm512_set1_ps(static_cast<float>(outputToSource.a));
    const __m512 stepY = _mm512_set1_ps(static_cast<float>(outputToSource.c));
    // Within each 128-bit lane: R G B of its four pixels first, then the spare bytes.
    const __m512i packRgb = _mm512_set4_epi32(-1, 0x0e0d0c0a, 0x09080605, 0x04020100);
    std::uint8_t* const end = rgb + static_cast<std::ptrdiff_t>(3) * width * height;
    warmUpCrop(pixels, bytesPerRow, frameWidth, frameHeight, outputToSource, width, height);
    for (int v = 0; v < height; ++v) {
        // The transform's own helpers are inline functions of other files: not called here.
        const AffineTransform& t = outputToSource;
        const __m512 startX = _mm512_set1_ps(static_cast<float>(t.a * 0.5 + t.b * (v + 0.5) + t.tx - 0.5));
        const __m512 startY = _mm512_set1_ps(static_cast<float>(t.c * 0.5 + t.d * (v + 0.5) + t.ty - 0.5));
        for (int u = 0; u < width; u += 16) {
            const __m512 at = _mm512_add_ps(_mm512_set1_ps(static_cast<float>(u)), lanes);
            // Far outside, a sample is the nearest edge pixel's: clamp to one pixel beyond.
            const __m512 sx = _mm512_min_ps(_mm512_max_ps(_mm512_fmadd_ps(at, stepX, startX), minusOne),
                                            _mm512_add_ps(lastX, one));
            const __m512 sy = _mm512_min_ps(_mm512_max_ps(_mm512_fmadd_ps(at, stepY, startY), minusOne),
                                            _mm512_add_ps(lastY, one));
            const __m512 floorX = _mm512_roundscale_ps(sx, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            const __m512 floorY = _mm512_roundscale_ps(sy, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            const __m512 wx = _mm512_sub_ps(sx, floorX);
            const __m512 wy = _mm512_sub_ps(sy, floorY);
            const __m512i x0 = _mm512_cvtps_epi32(floorX);
            const __m512i y0 = _mm512_cvtps_epi32(floorY);
            auto column = [&](__m512i x) { return _mm512_slli_epi32(_mm512_min_epi32(_mm512_max_epi32(x, zero), lastColumn), 2); };
            auto row = [&](__m512i y) { return _mm512_mullo_epi32(_mm512_min_epi32(_mm512_max_epi32(y, zero), lastRow), rowBytes); };
            const __m512i left = column(x0);
            const __m512i right = column(_mm512_add_epi32(x0, _mm512_set1_epi32(1)));
            const __m512i top = row(y0);
            const __m512i bottom = row(_mm512_add_epi32(y0, _mm512_set1_epi32(1)));
            const __m512i p00 = _mm512_i32gather_epi32(_mm512_add_epi32(top, left), base, 1);
            const __m512i p01 = _mm512_i32gather_epi32(_mm512_add_epi32(top, right), base, 1);
            const __m512i p10 = _mm512_i32gather_epi32(_mm512_add_epi32(bottom, left), base, 1);
            const __m512i p11 = _mm512_i32gather_epi32(_mm512_add_epi32(bottom, right), base, 1);
            const __m512 w00 = _mm512_mul_ps(_mm512_sub_ps(one, wx), _mm512_sub_ps(one, wy));
            const __m512 w01 = _mm512_mul_ps(wx, _mm512_sub_ps(one, wy));
            const __m512 w10 = _mm512_mul_ps(_mm512_sub_ps(one, wx), wy);
            const __m512 w11 = _mm512_mul_ps(wx, wy);
            __m512i packed = zero;
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;  // R, G, B
                __m512 value = _mm512_add_ps(_mm512_mul_ps(w00, channel(p00, shift)), _mm512_mul_ps(w01, channel(p01, shift)));
                value = _mm512_add_ps(value, _mm512_mul_ps(w10, channel(p10, shift)));
                value = _mm512_add_ps(value, _mm512_mul_ps(w11, channel(p11, shift)));
                // Bilinear weights sum to one: the value stays within the bytes' range.
                packed = _mm512_or_si512(packed, _mm512_slli_epi32(_mm512_cvtps_epi32(value), static_cast<unsigned>(8 * c)));
            }
            packed = _mm512_shuffle_epi8(packed, packRgb);
            const int count = width - u < 16 ? width - u : 16;
            std::uint8_t* to = rgb + static_cast<std::ptrdiff_t>(3) * (static_cast<std::ptrdiff_t>(v) * width + u);
            for (int part = 0; part < 4 && 4 * part < count; ++part) {
                const int pixels = count - 4 * part < 4 ? count - 4 * part : 4;
                __m128i bytes;
                switch (part) {
                    case 0: bytes = _mm512_extracti32x4_epi32(packed, 0); break;
                    case 1: bytes = _mm512_extracti32x4_epi32(packed, 1); break;
                    case 2: bytes = _mm512_extracti32x4_epi32(packed, 2); break;
                    default: bytes = _mm512_extracti32x4_epi32(packed, 3); break;
                }
                std::uint8_t* into = to + 12 * part;
                if (pixels == 4 && into + 16 <= end) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(into), bytes);  // the next pixels overwrite the excess
                } else {
                    _mm_mask_storeu_epi8(into, static_cast<__mmask16>((1u << (3 * pixels)) - 1u), bytes);
                }
            }
        }
    }
}

}  // namespace vanto::nn::detail

#endif
