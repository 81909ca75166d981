#pragma once

// The 8-bit matrix product in 256-bit vectors, written once over a dot-product step (the
// one thing the AVX2 and the AVX-VNNI sets do differently). Only the files built for those
// instructions include this: everything here has internal linkage, so each of them gets
// its own copy compiled for its instructions, and it uses no library templates (whose
// copies the linker could share with code that runs anywhere).
#include <immintrin.h>

#include <cstring>

#include "Vision/Runtime/Int8Kernels.h"

namespace vanto::nn::int8 {
namespace {

/// 32-bit lanes of a vector.
constexpr int kLanes = 8;

/// Clamps, rounds to the nearest even integer and narrows 8 values to the low 8 bytes.
inline __m128i toBytes(__m256 value, __m256 minimum, __m256 maximum) {
    value = _mm256_min_ps(_mm256_max_ps(value, minimum), maximum);
    const __m256i whole = _mm256_cvtps_epi32(value);
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
    return _mm_packus_epi16(words, words);
}

/// Stores the low `count` bytes (all 8 from 8 on).
inline void storeBytes(std::uint8_t* to, __m128i bytes, int count) {
    if (count >= kLanes) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), bytes);
        return;
    }
    alignas(16) std::uint8_t all[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(all), bytes);
    std::memcpy(to, all, static_cast<std::size_t>(count));
}

/// `count` bytes (all 8 from 8 on) as floats, zeros after them.
inline __m256 loadBytes(const std::uint8_t* from, int count) {
    __m128i bytes;
    if (count >= kLanes) {
        bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
    } else {
        alignas(16) std::uint8_t some[16] = {};
        std::memcpy(some, from, static_cast<std::size_t>(count));
        bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(some));
    }
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
}

// A dot-product step `Step` provides:
//   Weight, Input: the elements it reads the weights and the inputs as;
//   kVectors: the vectors one group of weights (16 outputs × 4 inputs) takes;
//   kRows: the input rows one tile of 16 outputs computes (what the registers hold);
//   weights(a): all packed weights as Weight elements, 64 to a group, in the packed order;
//   rows(a, row0, count): the rows from row0 on as Input elements, a.depth to a row;
//   load(group, w): loads one group of weights into w[kVectors];
//   input(four): spreads one row's four inputs over the lanes;
//   dot(sums, x, w): sums + the products of x and w;
//   finish(sums, totals): the 16 outputs' 32-bit sums as two vectors of 8 outputs.

/// Rows × 16 outputs: the rows at `input`, from `row0` on, and block `block`.
template <class Step, int Rows>
inline __attribute__((always_inline)) void matrixTile(const MatrixArguments& a, const typename Step::Input* input,
                                                      int row0, const typename Step::Weight* weights, int block) {
    const int groups = a.depth / kDepthStep;
    weights += static_cast<std::size_t>(block) * a.depth * kBlockOutputs;
    __m256i sums[Rows][Step::kVectors];
    #pragma GCC unroll 16
    for (int r = 0; r < Rows; ++r) {
        #pragma GCC unroll 16
        for (int v = 0; v < Step::kVectors; ++v) sums[r][v] = _mm256_setzero_si256();
    }
    for (int g = 0; g < groups; ++g) {
        __m256i w[Step::kVectors];
        Step::load(weights + static_cast<std::size_t>(g) * kDepthStep * kBlockOutputs, w);
        #pragma GCC unroll 16
        for (int r = 0; r < Rows; ++r) {
            const __m256i x = Step::input(input + static_cast<std::size_t>(r) * a.depth + g * kDepthStep);
            #pragma GCC unroll 16
            for (int v = 0; v < Step::kVectors; ++v) sums[r][v] = Step::dot(sums[r][v], x, w[v]);
        }
    }
    const __m256 minimum = _mm256_set1_ps(a.minimum);
    const __m256 maximum = _mm256_set1_ps(a.maximum);
    const __m256 residualScale = _mm256_set1_ps(a.residualScale);
    #pragma GCC unroll 16
    for (int r = 0; r < Rows; ++r) {
        __m256i totals[2];
        Step::finish(sums[r], totals);
        #pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            const int n = block * kBlockOutputs + h * kLanes;
            const int count = a.outputs - n;
            if (count <= 0) break;
            const __m256i bias = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.bias + n));
            __m256 value = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(totals[h], bias)),
                                           _mm256_loadu_ps(a.scale + n), _mm256_loadu_ps(a.offset + n));
            const std::size_t at = static_cast<std::size_t>(row0 + r) * a.outputs + n;
            if (a.residual) value = _mm256_fmadd_ps(loadBytes(a.residual + at, count), residualScale, value);
            storeBytes(a.output + at, toBytes(value, minimum, maximum), count);
        }
    }
}

/// Rows rows (up to a full tile) for all blocks.
template <class Step, int Rows>
void matrixRows(const MatrixArguments& a, int row0, int rows, const typename Step::Weight* weights) {
    if constexpr (Rows > 0) {
        if (rows != Rows) return matrixRows<Step, Rows - 1>(a, row0, rows, weights);
        const typename Step::Input* input = Step::rows(a, row0, Rows);
        const int blocks = (a.outputs + kBlockOutputs - 1) / kBlockOutputs;
        for (int block = 0; block < blocks; ++block) matrixTile<Step, Rows>(a, input, row0, weights, block);
    }
}

template <class Step>
void matrixProduct(const MatrixArguments& a) {
    const typename Step::Weight* weights = Step::weights(a);
    for (int row = 0; row < a.rows; row += Step::kRows) {
        const int rows = a.rows - row < Step::kRows ? a.rows - row : Step::kRows;
        matrixRows<Step, Step::kRows>(a, row, rows, weights);
    }
}

}  // namespace
}  // namespace vanto::nn::int8
