// The portable 8-bit kernels, and the choice of the fastest set. The vector kernels
// must give the same bytes: the same single-precision operations (fused multiply-adds
// included) in the same order, and rounding to the nearest even integer.
#include "Vision/Runtime/Int8Kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "Utilities/DebugLog.h"
#include "Vision/Runtime/CpuFeatures.h"

namespace vanto::nn::int8 {
namespace {

// Clamps to [minimum, maximum] and then rounds with nearbyint, which in the default rounding mode
// rounds halves to the even integer (2.5 gives 2 and 3.5 gives 4). The cast is only defined when
// the clamped value fits a byte, so the bounds must lie within [0, 255].
std::uint8_t toByte(float value, float minimum, float maximum) {
    return static_cast<std::uint8_t>(std::nearbyint(std::min(std::max(value, minimum), maximum)));
}

// Multiplies each row of `depth` input bytes by every output's weights and writes a rows × outputs
// block of bytes. Each output is requantized from its exact integer sum with its own scale and
// offset.
void portableMatrix(const MatrixArguments& a) {
    for (int row = 0; row < a.rows; ++row) {
        const std::uint8_t* input = a.input + static_cast<std::size_t>(row) * a.depth;
        for (int n = 0; n < a.outputs; ++n) {
            std::int32_t sum = 0;
            for (int k = 0; k < a.depth; ++k) {
                // The weight for output n at depth k is found through packedIndex. The products
                // are summed exactly in 32-bit integers.
                sum += static_cast<std::int32_t>(input[k]) * a.weights[packedIndex(n, k, a.depth)];
            }
            // The bias is added while the sum is still an integer, so only the conversion and the
            // single fused multiply-add round. A vector kernel must use the same steps to produce
            // the same bytes.
            float value = std::fma(static_cast<float>(sum + a.bias[n]), a.scale[n], a.offset[n]);
            const std::size_t at = static_cast<std::size_t>(row) * a.outputs + n;
            // The residual has the output's row × output layout and is read at the same index. It
            // is folded in with a second fused multiply-add before clamping.
            if (a.residual) value = std::fma(static_cast<float>(a.residual[at]), a.residualScale, value);
            a.output[at] = toByte(value, a.minimum, a.maximum);
        }
    }
}

// Unfolds the convolution windows into scratch rows, then multiplies them with portableMatrix.
void portableConvolution(const ConvolutionArguments& a) { unfoldedConvolution(a, portableMatrix); }

// Convolves each channel with its own kernel, in single precision. The weights are laid out as
// [ky][kx][channel], and the input is read relative to its zero point. The sum starts from the
// bias and adds the taps in ky-then-kx order.
void portableDepthwise(const DepthwiseArguments& a) {
    const int channels = a.channels;
    for (int oy = 0; oy < a.outputHeight; ++oy) {
        for (int ox = 0; ox < a.outputWidth; ++ox) {
            std::uint8_t* output = a.output + (static_cast<std::size_t>(oy) * a.outputWidth + ox) * channels;
            for (int c = 0; c < channels; ++c) {
                float sum = a.bias[c];
                for (int ky = 0; ky < a.kernelHeight; ++ky) {
                    const int iy = oy * a.strideHeight - a.padTop + ky;
                    for (int kx = 0; kx < a.kernelWidth; ++kx) {
                        const int ix = ox * a.strideWidth - a.padLeft + kx;
                        const bool inside = iy >= 0 && iy < a.inputHeight && ix >= 0 && ix < a.inputWidth;
                        const float x =
                            inside ? static_cast<float>(
                                         a.input[(static_cast<std::size_t>(iy) * a.inputWidth + ix) * channels + c]) -
                                         a.inputZeroPoint
                                   : 0.0f;
                        // A tap outside the image contributes 0, so it adds nothing. The fma still
                        // runs, which keeps the operation sequence fixed.
                        sum = std::fma(x, a.weights[(ky * a.kernelWidth + kx) * channels + c], sum);
                    }
                }
                output[c] = toByte(sum, a.minimum, a.maximum);
            }
        }
    }
}

// Scales non-negative inputs by the single `scale` and negative ones by their channel's slope,
// then adds the output zero point. Example: input 100 with zero point 128 and slope 0.25 gives x =
// -28 and a product of -7; with an output zero point of 128 the result is byte 121.
void portablePrelu(const PreluArguments& a) {
    const auto channels = static_cast<std::size_t>(a.channels);
    const std::uint8_t* in = a.input;
    std::uint8_t* out = a.output;
    for (std::size_t p = 0; p < a.pixels; ++p, in += channels, out += channels) {
        for (std::size_t c = 0; c < channels; ++c) {
            const float x = static_cast<float>(in[c]) - a.inputZeroPoint;
            const float product = x * (x < 0 ? a.slopes[c] : a.scale);
            out[c] = toByte(product + a.outputZeroPoint, 0.0f, 255.0f);
        }
    }
}

}  // namespace

// Sizes a float scratch of kernelHeight + 1 rows of a padded input width, across all channels,
// plus kBlockOutputs. Example: 10 outputs at stride 2 with a 3-wide kernel need (10 - 1) · 2 + 3 =
// 21 columns; a 3-high kernel gives 4 · 21 · channels + kBlockOutputs floats.
std::size_t depthwiseScratchFloats(const DepthwiseArguments& a) {
    const auto paddedWidth = static_cast<std::size_t>((a.outputWidth - 1) * a.strideWidth + a.kernelWidth);
    return static_cast<std::size_t>(a.kernelHeight + 1) * paddedWidth * static_cast<std::size_t>(a.channels) +
           kBlockOutputs;
}

/// Room after the unfolded rows (and after the image) for copies that write (or read) a
/// little past their data.
constexpr std::size_t kCopyBytes = 16;

// Holds one unfolded row of `depth` bytes per matrix row. The kCopyBytes tail absorbs the last
// 16-byte copy.
std::size_t convolutionScratchBytes(const ConvolutionArguments& a) {
    return static_cast<std::size_t>(a.matrix.rows) * static_cast<std::size_t>(a.matrix.depth) + kCopyBytes;
}

// Lays out each output pixel's window as a row of kernelHeight · kernelWidth · channels bytes, in
// ky, kx, channel order, padded with zeros to `depth`. It then runs `matrix` over those rows. Taps
// that fall outside the image take padByte.
void unfoldedConvolution(const ConvolutionArguments& a, void (*matrix)(const MatrixArguments&)) {
    const std::uint8_t* input = a.matrix.input;
    const int depth = a.matrix.depth;
    std::uint8_t* row = a.scratch;
    const auto pixelBytes = static_cast<std::size_t>(a.channels);
    const std::size_t tapBytes = static_cast<std::size_t>(a.kernelWidth) * pixelBytes;
    // Short windows are copied 16 bytes at a time; the excess is overwritten by the
    // next copy (or the depth padding), and the image and scratch have room after
    // their end.
    const bool shortCopies = tapBytes <= kCopyBytes;
    for (int oy = 0; oy < a.outputHeight; ++oy) {
        // The scratch pointer moves by `depth` for each output pixel, so the scratch must hold
        // outputHeight · outputWidth rows.
        for (int ox = 0; ox < a.outputWidth; ++ox, row += depth) {
            std::uint8_t* to = row;
            const int ix0 = ox * a.strideWidth - a.padLeft;
            // When the window's whole width lies inside the image, each kernel row is copied in a
            // single block.
            const bool inside = ix0 >= 0 && ix0 + a.kernelWidth <= a.inputWidth;
            for (int ky = 0; ky < a.kernelHeight; ++ky, to += tapBytes) {
                const int iy = oy * a.strideHeight - a.padTop + ky;
                if (iy < 0 || iy >= a.inputHeight) {
                    std::memset(to, a.padByte, tapBytes);
                    continue;
                }
                const std::uint8_t* from = input + static_cast<std::size_t>(iy) * a.inputWidth * pixelBytes;
                if (inside && shortCopies) {
                    // Example: a 3-wide kernel over 3 channels has tapBytes = 9. Each copy writes
                    // 16 bytes, and the 7 extra bytes are overwritten by the next kernel row or by
                    // the depth padding.
                    std::memcpy(to, from + static_cast<std::size_t>(ix0) * pixelBytes, kCopyBytes);
                } else if (inside) {
                    std::memcpy(to, from + static_cast<std::size_t>(ix0) * pixelBytes, tapBytes);
                } else {
                    // A window that crosses the left or right edge is copied pixel by pixel, and
                    // columns outside the image get padByte.
                    for (int kx = 0; kx < a.kernelWidth; ++kx) {
                        const int ix = ix0 + kx;
                        std::uint8_t* tap = to + static_cast<std::size_t>(kx) * pixelBytes;
                        if (ix < 0 || ix >= a.inputWidth) {
                            std::memset(tap, a.padByte, pixelBytes);
                        } else {
                            std::memcpy(tap, from + static_cast<std::size_t>(ix) * pixelBytes, pixelBytes);
                        }
                    }
                }
            }
            // The padding bytes are zero, so they add nothing to the integer sums whatever weights
            // sit at those depths.
            std::memset(to, 0, static_cast<std::size_t>(row + depth - to));  // depth padding
        }
    }
    // The matrix arguments are copied so the caller's arguments keep their input pointer.
    MatrixArguments product = a.matrix;
    product.input = a.scratch;
    matrix(product);
}

const Kernels& portableKernels() {
    static const Kernels kernels{"portable", portableMatrix, portableConvolution, portableDepthwise, portablePrelu};
    return kernels;
}

// Portable kernels run everywhere; the other sets depend on the detected processor features. An
// enum value outside the listed cases reports false.
bool ProcessorKernels::runs(KernelSet set) const {
    switch (set) {
        case KernelSet::portable: return true;
        case KernelSet::avx2: return avx2;
        case KernelSet::avxVnni: return avxVnni;
        case KernelSet::avx512Vnni: return avx512Vnni;
    }
    return false;
}

ProcessorKernels processorKernels() {
    return {hasAvx2(), hasAvxVnni(), hasAvx512Vnni()};
}

// Picks the fastest set the processor runs, trying avx512Vnni, then avxVnni, then avx2. If none
// runs, KernelChoice keeps its default set. A requested name overrides this only when it is known
// and runnable. Otherwise the fastest set stays and `note` explains why: for example, "avx512" on
// a processor with only AVX2 gives avx2 plus a note.
KernelChoice chooseKernels(std::string_view requested, ProcessorKernels processor) {
    KernelChoice choice;
    for (const KernelSet set : {KernelSet::avx512Vnni, KernelSet::avxVnni, KernelSet::avx2}) {
        if (processor.runs(set)) {
            choice.set = set;
            break;
        }
    }
    if (requested.empty()) return choice;
    static constexpr std::pair<std::string_view, KernelSet> kNames[] = {{"portable", KernelSet::portable},
                                                                        {"avx2", KernelSet::avx2},
                                                                        {"avx-vnni", KernelSet::avxVnni},
                                                                        {"avx512", KernelSet::avx512Vnni}};
    const auto* named = std::find_if(std::begin(kNames), std::end(kNames),
                                     [&](const auto& entry) { return entry.first == requested; });
    if (named == std::end(kNames)) {
        choice.note = "unknown kernel set \"" + std::string(requested) + "\" (portable, avx2, avx-vnni or avx512)";
    } else if (!processor.runs(named->second)) {
        choice.note = "this processor cannot run the " + std::string(requested) + " kernels";
    } else {
        choice.set = named->second;
    }
    return choice;
}

// The vector sets are only reachable on x86-64; everywhere else, and for the portable case, the
// portable kernels are returned.
const Kernels& kernelsOf(KernelSet set) {
#if defined(__x86_64__)
    switch (set) {
        case KernelSet::portable: break;
        case KernelSet::avx2: return detail::avx2Kernels();
        case KernelSet::avxVnni: return detail::avxVnniKernels();
        case KernelSet::avx512Vnni: return detail::avx512Kernels();
    }
#endif
    (void)set;
    return portableKernels();
}

// Computed once on the first call and unaffected by the environment variable. Returns nullptr when
// only the portable kernels would run.
const Kernels* fastKernels() {
    static const Kernels* kernels = [] {
        const KernelSet fastest = chooseKernels({}, processorKernels()).set;
        return fastest == KernelSet::portable ? nullptr : &kernelsOf(fastest);
    }();
    return kernels;
}

// VANTO_HAND_KERNELS is read only on the first call, and the choice is then fixed. The log text is
// built inside the lambda, only when there is a note to report.
const Kernels& bestKernels() {
    static const Kernels& kernels = []() -> const Kernels& {
        const char* requested = std::getenv("VANTO_HAND_KERNELS");
        const KernelChoice choice = chooseKernels(requested ? requested : "", processorKernels());
        const Kernels& chosen = kernelsOf(choice.set);
        if (!choice.note.empty()) {
            DebugLog::log([&] {
                return "Hand detector: " + choice.note + "; running the " + std::string(chosen.name) + " kernels";
            });
        }
        return chosen;
    }();
    return kernels;
}

}  // namespace vanto::nn::int8
