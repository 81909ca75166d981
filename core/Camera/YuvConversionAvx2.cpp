// Packed 4:2:2 YUV to BGRA with AVX2: built with -mavx2 on x86-64 and only called after the
// processor was checked (see YuvConversion.h). The arithmetic is the portable converter's, in
// 32-bit lanes, so the bytes are the same.
#include "Camera/YuvConversion.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace vanto::yuv {

#if defined(__AVX2__)

bool hasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }();
    return has;
}

void convertRowAvx2(const std::uint8_t* in, std::uint8_t* out, int width, bool lumaFirst) {
    // UYVY bytes swapped in pairs read as YUYV.
    const __m128i toLumaFirst = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    // Widened to 16 bits, each 32-bit lane holds one pixel's (Y, U or V). These gather the pixel
    // pair's (U, V) into every lane of the pair (each 128-bit half holds two pairs).
    const __m256i chromaOfPair = _mm256_setr_epi8(2, 3, 6, 7, 2, 3, 6, 7, 10, 11, 14, 15, 10, 11, 14, 15,  //
                                                  2, 3, 6, 7, 2, 3, 6, 7, 10, 11, 14, 15, 10, 11, 14, 15);
    // After packing, each half holds B0..B3 G0..G3 R0..R3 A0..A3: interleave to BGRA per pixel.
    const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                                0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    // 298 * (y - 16) + 128 as one multiply-add of (y, 1).
    const __m256i lumaWeights = _mm256_set1_epi32((-4640 << 16) | 298);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i chromaBias = _mm256_set1_epi16(128);
    const __m256i blueWeights = _mm256_set1_epi32(516);                               // (u, v) · (516, 0)
    const __m256i greenWeights = _mm256_set1_epi32((-208 << 16) | (-100 & 0xFFFF));  // (u, v) · (-100, -208)
    const __m256i redWeights = _mm256_set1_epi32(409 << 16);                          // (u, v) · (0, 409)
    const __m256i opaque = _mm256_set1_epi32(255);

    int x = 0;
    for (; x + 8 <= width; x += 8, in += 16, out += 32) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        if (!lumaFirst) bytes = _mm_shuffle_epi8(bytes, toLumaFirst);
        const __m256i words = _mm256_cvtepu8_epi16(bytes);  // Y0 U0 Y1 V0 Y2 U1 ... (pixels 0-3 | 4-7)
        const __m256i luma = _mm256_madd_epi16(_mm256_blend_epi16(words, ones, 0xAA), lumaWeights);
        const __m256i chroma = _mm256_sub_epi16(_mm256_shuffle_epi8(words, chromaOfPair), chromaBias);
        const __m256i blue = _mm256_srai_epi32(_mm256_add_epi32(luma, _mm256_madd_epi16(chroma, blueWeights)), 8);
        const __m256i green = _mm256_srai_epi32(_mm256_add_epi32(luma, _mm256_madd_epi16(chroma, greenWeights)), 8);
        const __m256i red = _mm256_srai_epi32(_mm256_add_epi32(luma, _mm256_madd_epi16(chroma, redWeights)), 8);
        // The sums lie well within 16 bits; packing to bytes clamps to 0-255 as the portable code does.
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(blue, green), _mm256_packs_epi32(red, opaque));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(packed, interleave));
    }
    if (x < width) convertRowPortable(in, out, width - x, lumaFirst);
}

#else

bool hasAvx2() { return false; }

void convertRowAvx2(const std::uint8_t* in, std::uint8_t* out, int width, bool lumaFirst) {
    convertRowPortable(in, out, width, lumaFirst);
}

#endif

}  // namespace vanto::yuv
