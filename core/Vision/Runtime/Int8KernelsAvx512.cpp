// The 8-bit kernels in AVX-512 with VNNI dot products (4 byte products summed per
// 32-bit lane). This file alone is compiled for those instructions and is only called
// after the processor was checked; it uses no library templates (whose copies the
// linker could share with code that runs anywhere).
#include "Vision/Runtime/Int8Kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

// GCC 12's AVX-512 headers start some intrinsics from deliberately undefined vectors.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace vanto::nn::int8 {
namespace {

inline int smaller(int a, int b) { return a < b ? a : b; }

inline __mmask16 laneMask(int count) {
    return count >= 16 ? static_cast<__mmask16>(0xffff) : static_cast<__mmask16>((1u << count) - 1u);
}

/// Clamps, rounds to the nearest even integer and narrows 16 values to bytes.
inline __m128i toBytes(__m512 value, __m512 minimum, __m512 maximum) {
    value = _mm512_min_ps(_mm512_max_ps(value, minimum), maximum);
    return _mm512_cvtusepi32_epi8(_mm512_cvtps_epi32(value));
}

inline void storeBytes(std::uint8_t* to, __m128i bytes, __mmask16 mask) {
    if (mask == 0xffff) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
    } else {
        _mm_mask_storeu_epi8(to, mask, bytes);
    }
}

// --- Matrix product -----------------------------------------------------------------

/// sums += the products of the unsigned bytes of `x` with the signed bytes of `w`, four
/// to a lane. Written out because GCC 12 copies the accumulators around the intrinsic
/// (and spills them) instead of updating them in place.
inline __m512i dotProducts(__m512i sums, __m512i x, __m512i w) {
    __asm__("vpdpbusd %2, %1, %0" : "+v"(sums) : "v"(x), "v"(w));
    return sums;
}

/// Rows × (16 · Blocks) outputs, starting at `row0` and block `block0`.
template <int Rows, int Blocks>
inline __attribute__((always_inline)) void matrixTile(const MatrixArguments& a, int row0, int block0) {
    const int groups = a.depth / kDepthStep;
    const std::size_t blockBytes = static_cast<std::size_t>(a.depth) * kBlockOutputs;
    const std::uint8_t* input = a.input + static_cast<std::size_t>(row0) * a.depth;
    const std::int8_t* weights = a.weights + static_cast<std::size_t>(block0) * blockBytes;
    __m512i sums[Rows][Blocks];
    #pragma GCC unroll 16
    for (int r = 0; r < Rows; ++r) {
        #pragma GCC unroll 16
        for (int b = 0; b < Blocks; ++b) sums[r][b] = _mm512_setzero_si512();
    }
    for (int g = 0; g < groups; ++g) {
        __m512i w[Blocks];
        #pragma GCC unroll 16
        for (int b = 0; b < Blocks; ++b) {
            w[b] = _mm512_loadu_si512(weights + b * blockBytes + static_cast<std::size_t>(g) * 64);
        }
        #pragma GCC unroll 16
        for (int r = 0; r < Rows; ++r) {
            std::int32_t four;
            std::memcpy(&four, input + static_cast<std::size_t>(r) * a.depth + g * kDepthStep, sizeof four);
            const __m512i x = _mm512_set1_epi32(four);
            #pragma GCC unroll 16
            for (int b = 0; b < Blocks; ++b) sums[r][b] = dotProducts(sums[r][b], x, w[b]);
        }
    }
    const __m512 minimum = _mm512_set1_ps(a.minimum);
    const __m512 maximum = _mm512_set1_ps(a.maximum);
    const __m512 residualScale = _mm512_set1_ps(a.residualScale);
    #pragma GCC unroll 16
    for (int b = 0; b < Blocks; ++b) {
        const int n = (block0 + b) * kBlockOutputs;
        const __mmask16 mask = laneMask(a.outputs - n);
        const __m512i bias = _mm512_loadu_si512(a.bias + n);
        const __m512 scale = _mm512_loadu_ps(a.scale + n);
        const __m512 offset = _mm512_loadu_ps(a.offset + n);
        #pragma GCC unroll 16
        for (int r = 0; r < Rows; ++r) {
            const std::size_t at = static_cast<std::size_t>(row0 + r) * a.outputs + n;
            __m512 value = _mm512_fmadd_ps(_mm512_cvtepi32_ps(_mm512_add_epi32(sums[r][b], bias)), scale, offset);
            if (a.residual) {
                const __m512 skip = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(mask, a.residual + at)));
                value = _mm512_fmadd_ps(skip, residualScale, value);
            }
            storeBytes(a.output + at, toBytes(value, minimum, maximum), mask);
        }
    }
}

/// The last rows (fewer than a full tile).
template <int Blocks, int Rows>
void matrixTailRows(const MatrixArguments& a, int row0, int rows, int block0) {
    if constexpr (Rows > 0) {
        if (rows == Rows) {
            matrixTile<Rows, Blocks>(a, row0, block0);
        } else {
            matrixTailRows<Blocks, Rows - 1>(a, row0, rows, block0);
        }
    }
}

template <int Rows, int Blocks>
void matrixColumns(const MatrixArguments& a, int block0) {
    int row = 0;
    for (; row + Rows <= a.rows; row += Rows) matrixTile<Rows, Blocks>(a, row, block0);
    if (row < a.rows) matrixTailRows<Blocks, Rows - 1>(a, row, a.rows - row, block0);
}

void matrix(const MatrixArguments& a) {
    const int blocks = (a.outputs + kBlockOutputs - 1) / kBlockOutputs;
    if (blocks == 1) {
        matrixColumns<16, 1>(a, 0);
        return;
    }
    int block = 0;
    for (; block + 2 <= blocks; block += 2) matrixColumns<12, 2>(a, block);
    if (block < blocks) matrixColumns<12, 1>(a, block);
}

// --- Depthwise convolution --------------------------------------------------------------

/// N outputs of one row for 16 channels (fewer under `mask`): `rows[ky]` points at the
/// padded input row under the first output's window.
template <int K, int S, int N>
inline __attribute__((always_inline)) void depthwiseOutputs(const float* const* rows, const float* weights,
                                                            int channels, __m512 bias, __mmask16 mask,
                                                            __m512 minimum, __m512 maximum, std::uint8_t* output) {
    __m512 sums[N];
    #pragma GCC unroll 16
    for (int j = 0; j < N; ++j) sums[j] = bias;
    #pragma GCC unroll 16
    for (int ky = 0; ky < K; ++ky) {
        // Neighbouring outputs share inputs: load each once.
        const float* row = rows[ky];
        __m512 x[(N - 1) * S + K];
        #pragma GCC unroll 32
        for (int t = 0; t < (N - 1) * S + K; ++t) x[t] = _mm512_maskz_loadu_ps(mask, row + t * channels);
        #pragma GCC unroll 16
        for (int kx = 0; kx < K; ++kx) {
            const __m512 w = _mm512_loadu_ps(weights + (ky * K + kx) * channels);
            #pragma GCC unroll 16
            for (int j = 0; j < N; ++j) sums[j] = _mm512_fmadd_ps(x[j * S + kx], w, sums[j]);
        }
    }
    #pragma GCC unroll 16
    for (int j = 0; j < N; ++j) storeBytes(output + j * channels, toBytes(sums[j], minimum, maximum), mask);
}

/// Copies one input row as offsets from the zero point into its padded slot.
void padRow(const DepthwiseArguments& a, const std::uint8_t* input, float* slot, int paddedWidth) {
    const int channels = a.channels;
    const int copied = smaller(a.inputWidth, paddedWidth - a.padLeft);
    std::memset(slot, 0, sizeof(float) * static_cast<std::size_t>(a.padLeft) * channels);
    float* to = slot + static_cast<std::size_t>(a.padLeft) * channels;
    const int count = copied * channels;
    const __m512 zeroPoint = _mm512_set1_ps(a.inputZeroPoint);
    for (int i = 0; i < count; i += 16) {
        const __mmask16 mask = laneMask(count - i);
        const __m512 x = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(mask, input + i)));
        _mm512_mask_storeu_ps(to + i, mask, _mm512_sub_ps(x, zeroPoint));
    }
    const int right = paddedWidth - a.padLeft - copied;
    if (right > 0) std::memset(to + count, 0, sizeof(float) * static_cast<std::size_t>(right) * channels);
}

/// N outputs from column `ox` on, channels from `c` on.
template <int K, int S, int N>
inline __attribute__((always_inline)) void depthwiseColumns(const float* const* rows, int ox, int c,
                                                            const float* weights, int channels, __m512 bias,
                                                            __mmask16 mask, __m512 minimum, __m512 maximum,
                                                            std::uint8_t* outputRow) {
    const float* at[K];
    #pragma GCC unroll 16
    for (int k = 0; k < K; ++k) at[k] = rows[k] + static_cast<std::size_t>(ox) * S * channels + c;
    depthwiseOutputs<K, S, N>(at, weights, channels, bias, mask, minimum, maximum,
                              outputRow + static_cast<std::size_t>(ox) * channels + c);
}

/// The `count` (fewer than a full group) last outputs of a row.
template <int K, int S, int N>
void depthwiseLastColumns(int count, const float* const* rows, int ox, int c, const float* weights, int channels,
                          __m512 bias, __mmask16 mask, __m512 minimum, __m512 maximum, std::uint8_t* outputRow) {
    if constexpr (N > 0) {
        if (count == N) {
            depthwiseColumns<K, S, N>(rows, ox, c, weights, channels, bias, mask, minimum, maximum, outputRow);
        } else {
            depthwiseLastColumns<K, S, N - 1>(count, rows, ox, c, weights, channels, bias, mask, minimum, maximum,
                                              outputRow);
        }
    }
}

template <int K, int S>
void depthwiseFixed(const DepthwiseArguments& a) {
    // Seven outputs at a time: the models' widths (7 to 112) are multiples of seven.
    constexpr int kOutputsAtOnce = 7;
    const int channels = a.channels;
    const int paddedWidth = (a.outputWidth - 1) * S + K;
    const std::size_t rowFloats = static_cast<std::size_t>(paddedWidth) * channels;
    float* zeroRow = a.scratch + K * rowFloats;
    std::memset(zeroRow, 0, sizeof(float) * (rowFloats + kBlockOutputs));
    int slotRows[K];
    #pragma GCC unroll 16
    for (int k = 0; k < K; ++k) slotRows[k] = -1;
    const __m512 minimum = _mm512_set1_ps(a.minimum);
    const __m512 maximum = _mm512_set1_ps(a.maximum);
    for (int oy = 0; oy < a.outputHeight; ++oy) {
        const float* rows[K];
        #pragma GCC unroll 16
        for (int ky = 0; ky < K; ++ky) {
            const int iy = oy * S - a.padTop + ky;
            if (iy < 0 || iy >= a.inputHeight) {
                rows[ky] = zeroRow;
                continue;
            }
            const int slot = iy % K;  // the K rows of one window never share a slot
            float* slotData = a.scratch + slot * rowFloats;
            if (slotRows[slot] != iy) {
                padRow(a, a.input + static_cast<std::size_t>(iy) * a.inputWidth * channels, slotData, paddedWidth);
                slotRows[slot] = iy;
            }
            rows[ky] = slotData;
        }
        std::uint8_t* outputRow = a.output + static_cast<std::size_t>(oy) * a.outputWidth * channels;
        for (int c = 0; c < channels; c += kBlockOutputs) {
            const __mmask16 mask = laneMask(channels - c);
            const __m512 bias = _mm512_loadu_ps(a.bias + c);
            const float* weights = a.weights + c;
            int ox = 0;
            for (; ox + kOutputsAtOnce <= a.outputWidth; ox += kOutputsAtOnce) {
                depthwiseColumns<K, S, kOutputsAtOnce>(rows, ox, c, weights, channels, bias, mask, minimum, maximum,
                                                       outputRow);
            }
            depthwiseLastColumns<K, S, kOutputsAtOnce - 1>(a.outputWidth - ox, rows, ox, c, weights, channels, bias,
                                                           mask, minimum, maximum, outputRow);
        }
    }
}

void depthwise(const DepthwiseArguments& a) {
    const bool square = a.kernelHeight == a.kernelWidth && a.strideHeight == a.strideWidth;
    if (square && a.kernelHeight == 3 && a.strideHeight == 1) return depthwiseFixed<3, 1>(a);
    if (square && a.kernelHeight == 3 && a.strideHeight == 2) return depthwiseFixed<3, 2>(a);
    if (square && a.kernelHeight == 5 && a.strideHeight == 1) return depthwiseFixed<5, 1>(a);
    if (square && a.kernelHeight == 5 && a.strideHeight == 2) return depthwiseFixed<5, 2>(a);
    portableKernels().depthwise(a);
}

void convolution(const ConvolutionArguments& a) { unfoldedConvolution(a, matrix); }

}  // namespace

const Kernels& detail::avx512Kernels() {
    static const Kernels kernels{"avx512-vnni", matrix, convolution, depthwise, detail::avx2Kernels().prelu};
    return kernels;
}

}  // namespace vanto::nn::int8

#endif
