#pragma once

// The inner loops of the 8-bit runtime. Activations are unsigned bytes q standing for
// scale · (q − zeroPoint); weights are signed bytes with one scale per output channel.
// Every kernel exists in portable C++ and, where the processor has them, in vector
// instructions; both give the same bytes for the same arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vanto::nn::int8 {

/// Output channels per block of packed weights.
inline constexpr int kBlockOutputs = 16;
/// Inputs summed by one step of the matrix kernels; weight depths are padded to it.
inline constexpr int kDepthStep = 4;

/// Where weight `w[output][input]` lies among the packed bytes: blocks of 16 outputs;
/// inside a block, for each group of four inputs, 16 × 4 bytes (output-major).
inline std::size_t packedIndex(int output, int input, int depth) {
    const auto block = static_cast<std::size_t>(output / kBlockOutputs);
    const auto group = static_cast<std::size_t>(input / kDepthStep);
    return (block * static_cast<std::size_t>(depth) + group * kDepthStep) * kBlockOutputs +
           static_cast<std::size_t>((output % kBlockOutputs) * kDepthStep + input % kDepthStep);
}

/// output[r][n] = clamp(round((Σ_k input[r][k] · w[n][k] + bias[n]) · scale[n] + offset[n]
///                            + residual[r][n] · residualScale))
/// The residual is optional (a skip connection added before rounding).
struct MatrixArguments {
    const std::uint8_t* input = nullptr;  ///< rows × depth
    int rows = 0;
    int depth = 0;  ///< a multiple of kDepthStep
    const std::int8_t* weights = nullptr;  ///< packed, outputs rounded up to a block
    int outputs = 0;
    const std::int32_t* bias = nullptr;  ///< per output, rounded up to a block
    const float* scale = nullptr;        ///< per output, rounded up to a block
    const float* offset = nullptr;       ///< per output, rounded up to a block
    float minimum = 0;    ///< in output bytes
    float maximum = 255;
    const std::uint8_t* residual = nullptr;  ///< rows × outputs, or none
    float residualScale = 0;
    std::uint8_t* output = nullptr;  ///< rows × outputs
};

/// Where a convolution's windows lie: the input picture, the output grid, and the windows'
/// size, stride and padding (before the first row and column).
struct Window {
    int inputHeight = 0, inputWidth = 0, channels = 0;
    int outputHeight = 0, outputWidth = 0;
    int kernelHeight = 1, kernelWidth = 1;
    int strideHeight = 1, strideWidth = 1;
    int padTop = 0, padLeft = 0;
};

/// A convolution over windows of the input (any but 1 × 1 at stride 1): each output
/// pixel's window, kernelHeight × kernelWidth × channels bytes (`padByte` outside the
/// image), unfolded into one row of depth bytes (zeros after the window), multiplied as
/// MatrixArguments says.
struct ConvolutionArguments : Window {
    /// input: the image, inputHeight × inputWidth × channels, readable 16 bytes past its
    /// end; rows: the output pixels; depth: the window's bytes rounded up to kDepthStep.
    MatrixArguments matrix;
    std::uint8_t padByte = 0;         ///< the input's zero point
    std::uint8_t* scratch = nullptr;  ///< convolutionScratchBytes() bytes
};

/// A depthwise convolution (one filter per channel) computed in single precision on
/// the bytes' offsets from their zero point:
/// output = clamp(round(bias[c] + Σ w[ky][kx][c] · (input − inputZeroPoint))), with
/// zero outside the image (the caller folds the scales into the weights and the
/// output zero point into the bias).
struct DepthwiseArguments {
    const std::uint8_t* input = nullptr;  ///< inputHeight × inputWidth × channels
    int inputHeight = 0;
    int inputWidth = 0;
    int channels = 0;
    float inputZeroPoint = 0;  ///< a whole number of bytes, so offsets from it are exact in 16 bits
    int outputHeight = 0;
    int outputWidth = 0;
    int kernelHeight = 0;
    int kernelWidth = 0;
    int strideHeight = 1;
    int strideWidth = 1;
    int padTop = 0;
    int padLeft = 0;
    const float* weights = nullptr;  ///< kernelHeight × kernelWidth × channels (rounded up to a block)
    const float* bias = nullptr;     ///< per channel (rounded up to a block)
    float minimum = 0;
    float maximum = 255;
    float* scratch = nullptr;  ///< depthwiseScratchFloats() floats, 64-byte aligned
    std::uint8_t* output = nullptr;
};

/// A parametric rectifier with one slope per channel, on bytes:
/// output = clamp(round(x · (x < 0 ? slopes[c] : scale) + outputZeroPoint)), x = input − inputZeroPoint,
/// the product rounded to single precision before the sum (no fused multiply-add).
struct PreluArguments {
    const std::uint8_t* input = nullptr;  ///< pixels × channels
    std::size_t pixels = 0;
    int channels = 0;
    float inputZeroPoint = 0;
    float scale = 1;                ///< input scale / output scale
    const float* slopes = nullptr;  ///< per channel, times the scale (rounded up to a block)
    float outputZeroPoint = 0;
    std::uint8_t* output = nullptr;
};

/// Scratch the depthwise kernels need: kernelHeight + 1 rows of the padded input.
std::size_t depthwiseScratchFloats(const DepthwiseArguments& arguments);

/// Scratch an unfolded convolution needs: every unfolded row, and 16 bytes after them.
std::size_t convolutionScratchBytes(const ConvolutionArguments& arguments);

/// Unfolds the windows into the scratch and multiplies them with `matrix` (a set's matrix
/// product): the convolution of the sets without one of their own.
void unfoldedConvolution(const ConvolutionArguments& arguments, void (*matrix)(const MatrixArguments&));

/// One set of kernels.
struct Kernels {
    std::string_view name;
    void (*matrix)(const MatrixArguments&);
    void (*convolution)(const ConvolutionArguments&);
    void (*depthwise)(const DepthwiseArguments&);
    void (*prelu)(const PreluArguments&);
};

/// The kernel sets, slowest first.
enum class KernelSet { portable, avx2, avxVnni, avx512Vnni };

/// Which vector sets a processor runs.
struct ProcessorKernels {
    bool avx2 = false;
    bool avxVnni = false;
    bool avx512Vnni = false;

    bool runs(KernelSet set) const;
};
/// This processor's.
ProcessorKernels processorKernels();

struct KernelChoice {
    KernelSet set = KernelSet::portable;
    std::string note;  ///< why the requested set was not taken; empty when it was
};
/// The set to run: the one `requested` names ("portable", "avx2", "avx-vnni", "avx512",
/// as VANTO_HAND_KERNELS gives it) where the processor runs it, else (and when nothing
/// is requested) the fastest set it runs.
KernelChoice chooseKernels(std::string_view requested, ProcessorKernels processor);

/// A set's kernels; the processor must run it.
const Kernels& kernelsOf(KernelSet set);
/// Plain C++: runs anywhere, slowly.
const Kernels& portableKernels();
/// The fastest vector set this processor runs, whatever VANTO_HAND_KERNELS asks; none
/// when it has none (then the single-precision runtime is the faster one).
const Kernels* fastKernels();
/// The set chosen by chooseKernels() for this processor and VANTO_HAND_KERNELS (a request
/// that is not followed is said once in the debug log).
const Kernels& bestKernels();

namespace detail {
/// Defined in the files built for the vector instructions; only called when the
/// processor has them.
const Kernels& avx2Kernels();
const Kernels& avxVnniKernels();
const Kernels& avx512Kernels();
}  // namespace detail

}  // namespace vanto::nn::int8
