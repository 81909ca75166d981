// The 8-bit kernels for processors with AVX-VNNI (the 8-bit dot products in 256-bit VEX
// form, without AVX-512): the AVX2 matrix product with vpdpbusd as its step, which sums
// four byte products per 32-bit lane without saturating. The depthwise convolution is
// the AVX2 one. This file alone is compiled for these instructions and is only called
// after the processor was checked.
#include "Vision/Runtime/Int8Kernels.h"

#if defined(__x86_64__)

#include "Vision/Runtime/Int8KernelsAvx2.h"

namespace vanto::nn::int8 {
namespace {

/// The packed weights as they are: a vector holds 8 outputs × 4 inputs.
struct DotProductStep {
    using Weight = std::int8_t;
    using Input = std::uint8_t;
    static constexpr int kVectors = 2;
    static constexpr int kRows = 6;

    static const Weight* weights(const MatrixArguments& a) { return a.weights; }
    static const Input* rows(const MatrixArguments& a, int row0, int) {
        return a.input + static_cast<std::size_t>(row0) * a.depth;
    }
    static void load(const Weight* group, __m256i* w) {
        w[0] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group));
        w[1] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group + 32));
    }
    static __m256i input(const Input* four) {
        std::int32_t bytes;
        std::memcpy(&bytes, four, sizeof bytes);
        return _mm256_set1_epi32(bytes);
    }
    static __m256i dot(__m256i sums, __m256i x, __m256i w) { return _mm256_dpbusd_avx_epi32(sums, x, w); }
    static void finish(const __m256i* sums, __m256i* totals) {
        totals[0] = sums[0];
        totals[1] = sums[1];
    }
};

void matrix(const MatrixArguments& a) { matrixProduct<DotProductStep>(a); }

void convolution(const ConvolutionArguments& a) { unfoldedConvolution(a, matrix); }

}  // namespace

const Kernels& detail::avxVnniKernels() {
    static const Kernels kernels{"avx-vnni", matrix, convolution, detail::avx2Kernels().depthwise,
                                 detail::avx2Kernels().prelu};
    return kernels;
}

}  // namespace vanto::nn::int8

#endif
