// The 8-bit kernels in AVX2 with fused multiply-adds. This file alone is compiled for
// those instructions and is only called after the processor was checked.
//
// AVX2 has no 8-bit dot product that cannot overflow: vpmaddubsw adds two byte products
// in 16 bits with saturation, and 2 · 255 · 128 > 32767 (every block of 16 outputs of both
// landmark models has neighbouring weights that get there). So the matrix product widens
// weights and inputs to 16 bits and multiplies with vpmaddwd (two products summed in 32
// bits): exact for every byte, which the portable kernels' results require. vpmaddubsw
// would make the lite landmark stage about 14% faster, with other bytes.
#include "Vision/Runtime/Int8Kernels.h"

#if defined(__x86_64__)

#include <cstdlib>
#include <new>

#include "Vision/Runtime/Int8KernelsAvx2.h"

namespace vanto::nn::int8 {
namespace {

inline int smaller(int a, int b) { return a < b ? a : b; }

// --- Matrix product -----------------------------------------------------------------

/// Bytes widened to 16 bits, in a buffer of the thread's that grows to the largest call.
class Widened {
public:
    Widened() = default;
    Widened(const Widened&) = delete;
    Widened& operator=(const Widened&) = delete;
    ~Widened() { std::free(words_); }

    /// Room for `count` words, 32-byte aligned.
    std::int16_t* room(std::size_t count) {
        const std::size_t rounded = (count + 15) / 16 * 16;
        if (rounded > capacity_) {
            std::free(words_);
            capacity_ = 0;
            words_ = static_cast<std::int16_t*>(std::aligned_alloc(32, rounded * sizeof(std::int16_t)));
            if (!words_) throw std::bad_alloc();
            capacity_ = rounded;
        }
        return words_;
    }

    /// `count` bytes.
    const std::int16_t* of(const void* bytes, std::size_t count) {
        room(count);
        const auto* from = static_cast<const std::uint8_t*>(bytes);
        auto widen = [&](const std::uint8_t* sixteenBytes, std::size_t at) {
            const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteenBytes));
            _mm256_store_si256(reinterpret_cast<__m256i*>(words_ + at),
                               _mm256_cvtepu8_epi16(sixteen));
        };
        std::size_t i = 0;
        for (; i + 16 <= count; i += 16) widen(from + i, i);
        if (i < count) {  // the last bytes from a copy: nothing past them is read
            alignas(16) std::uint8_t last[16] = {};
            std::memcpy(last, from + i, count - i);
            widen(last, i);
        }
        return words_;
    }

private:
    std::int16_t* words_ = nullptr;
    std::size_t capacity_ = 0;
};

/// The weights widened to 16 bits once per call and regrouped by pairs of inputs: for each
/// block of 16 outputs and each group of four inputs, four vectors (inputs 0-1 of outputs
/// 0-7, of outputs 8-15, then inputs 2-3 of both), each output's two weights side by side.
/// So vpmaddwd leaves one output's sum in each 32-bit lane and nothing is added across lanes.
const std::int16_t* pairedWeights(const MatrixArguments& a) {
    static thread_local Widened widened;
    const int blocks = (a.outputs + kBlockOutputs - 1) / kBlockOutputs;
    const std::size_t groups = static_cast<std::size_t>(blocks) * a.depth / kDepthStep;
    std::int16_t* words = widened.room(groups * kDepthStep * kBlockOutputs);
    // In each 128-bit lane (four outputs × four inputs): the four outputs' inputs 0-1, then 2-3.
    const __m256i order = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,  //
                                           0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    for (std::size_t group = 0; group < groups; ++group) {
        const std::int8_t* from = a.weights + group * kDepthStep * kBlockOutputs;
        std::int16_t* to = words + group * kDepthStep * kBlockOutputs;
        #pragma GCC unroll 2
        for (int half = 0; half < 2; ++half) {
            __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * half));
            // 64-bit quarters: outputs 0-3 inputs 0-1, 0-3 2-3, 4-7 0-1, 4-7 2-3 -> by input pair.
            bytes = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(bytes, order), 0xd8);
            _mm256_store_si256(reinterpret_cast<__m256i*>(to + 16 * half),
                               _mm256_cvtepi8_epi16(_mm256_castsi256_si128(bytes)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(to + 32 + 16 * half),
                               _mm256_cvtepi8_epi16(_mm256_extracti128_si256(bytes, 1)));
        }
    }
    return words;
}

/// The bytes of 16 values, clamped to [minimum, maximum] and rounded to the nearest even
/// integer as toBytes() does, in fewer steps: only the maximum is applied to the floats
/// (which keeps the conversion in range); the rounded values are narrowed with saturation
/// and the minimum applied to the bytes, as `lowest` (lowestByte(minimum)). Rounding is
/// monotonic, so rounding and then clamping to the rounded limits gives the same bytes.
inline __m128i toSixteenBytes(__m256 first, __m256 second, __m256 maximum, __m128i lowest) {
    const __m256i words = _mm256_packs_epi32(_mm256_cvtps_epi32(_mm256_min_ps(first, maximum)),
                                             _mm256_cvtps_epi32(_mm256_min_ps(second, maximum)));
    // 64-bit quarters: first 0-3, second 0-3, first 4-7, second 4-7 -> first, then second.
    const __m256i ordered = _mm256_permute4x64_epi64(words, 0xd8);
    return _mm_max_epu8(_mm_packus_epi16(_mm256_castsi256_si128(ordered), _mm256_extracti128_si256(ordered, 1)),
                        lowest);
}

/// The smallest byte toSixteenBytes() gives, in every byte: `minimum` (within [0, 255]) rounded.
inline __m128i lowestByte(float minimum) {
    return _mm_set1_epi8(static_cast<char>(_mm_cvtss_si32(_mm_set_ss(minimum))));
}

/// Stores the low `count` bytes (all 16 from 16 on).
inline void storeSixteenBytes(std::uint8_t* to, __m128i bytes, int count) {
    if (count >= 2 * kLanes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
        return;
    }
    alignas(16) std::uint8_t all[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(all), bytes);
    std::memcpy(to, all, static_cast<std::size_t>(count));
}

/// Written out because GCC 12 copies the accumulators around the intrinsics (and spills
/// them) instead of updating them in place.
inline __m256i dot(__m256i sums, __m256i x, __m256i w) {
    __m256i products;
    __asm__("vpmaddwd %[w], %[x], %[p]\n\tvpaddd %[p], %[s], %[s]"
            : [p] "=&x"(products), [s] "+x"(sums)
            : [x] "x"(x), [w] "xm"(w));
    return sums;
}

/// Rows × 8 · Halves outputs: the widened rows at `input`, from `row0` on, and block `block`
/// (its first half alone where the outputs end there). The sums start at the bias (integer
/// sums: the order does not change them).
template <int Rows, int Halves>
inline __attribute__((always_inline)) void pairTile(const MatrixArguments& a, const std::int16_t* input, int row0,
                                                      const std::int16_t* weights, int block) {
    const int groups = a.depth / kDepthStep;
    const int first = block * kBlockOutputs;
    weights += static_cast<std::size_t>(first) * a.depth;
    __m256i sums[Rows][Halves];
    #pragma GCC unroll 16
    for (int h = 0; h < Halves; ++h) {
        const __m256i bias = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.bias + first + h * kLanes));
        #pragma GCC unroll 16
        for (int r = 0; r < Rows; ++r) sums[r][h] = bias;
    }
    for (int g = 0; g < groups; ++g) {
        #pragma GCC unroll 2
        for (int pair = 0; pair < 2; ++pair) {
            const std::int16_t* w = weights + static_cast<std::size_t>(g) * kDepthStep * kBlockOutputs + 32 * pair;
            __m256i halves[Halves];
            #pragma GCC unroll 2
            for (int h = 0; h < Halves; ++h) halves[h] = _mm256_load_si256(reinterpret_cast<const __m256i*>(w + 16 * h));
            #pragma GCC unroll 16
            for (int r = 0; r < Rows; ++r) {
                std::int32_t two;
                std::memcpy(&two, input + static_cast<std::size_t>(r) * a.depth + g * kDepthStep + 2 * pair, sizeof two);
                const __m256i x = _mm256_set1_epi32(two);
                #pragma GCC unroll 2
                for (int h = 0; h < Halves; ++h) sums[r][h] = dot(sums[r][h], x, halves[h]);
            }
        }
    }
    const __m256 maximum = _mm256_set1_ps(a.maximum);
    const __m128i lowest = lowestByte(a.minimum);
    const __m256 residualScale = _mm256_set1_ps(a.residualScale);
    #pragma GCC unroll 16
    for (int r = 0; r < Rows; ++r) {
        const std::size_t at = static_cast<std::size_t>(row0 + r) * a.outputs + first;
        __m256 values[Halves];
        #pragma GCC unroll 2
        for (int h = 0; h < Halves; ++h) {
            const int n = first + h * kLanes;
            values[h] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(sums[r][h]), _mm256_loadu_ps(a.scale + n),
                                        _mm256_loadu_ps(a.offset + n));
            if (a.residual) {
                const __m256 skip = loadBytes(a.residual + at + h * kLanes, a.outputs - n);
                values[h] = _mm256_fmadd_ps(skip, residualScale, values[h]);
            }
        }
        const int count = a.outputs - first;
        if constexpr (Halves == 2) {
            storeSixteenBytes(a.output + at, toSixteenBytes(values[0], values[1], maximum, lowest), count);
        } else {
            storeBytes(a.output + at, toSixteenBytes(values[0], values[0], maximum, lowest), count);
        }
    }
}

/// The Rows widened rows at `input` (up to a full tile), from `row0` on, for all blocks.
template <int Rows>
inline __attribute__((always_inline)) void pairBlocks(const MatrixArguments& a, const std::int16_t* input, int row0,
                                                      const std::int16_t* weights) {
    const int blocks = (a.outputs + kBlockOutputs - 1) / kBlockOutputs;
    const int fullBlocks = a.outputs / kBlockOutputs;
    for (int block = 0; block < fullBlocks; ++block) pairTile<Rows, 2>(a, input, row0, weights, block);
    if (blocks > fullBlocks) {
        if (a.outputs - fullBlocks * kBlockOutputs > kLanes) {
            pairTile<Rows, 2>(a, input, row0, weights, fullBlocks);
        } else {
            pairTile<Rows, 1>(a, input, row0, weights, fullBlocks);
        }
    }
}

/// Rows rows (up to a full tile) for all blocks.
template <int Rows>
void pairRows(const MatrixArguments& a, int row0, int rows, const std::int16_t* weights) {
    if constexpr (Rows > 0) {
        if (rows != Rows) return pairRows<Rows - 1>(a, row0, rows, weights);
        static thread_local Widened widened;
        const std::int16_t* input = widened.of(a.input + static_cast<std::size_t>(row0) * a.depth,
                                               static_cast<std::size_t>(Rows) * a.depth);
        pairBlocks<Rows>(a, input, row0, weights);
    }
}

/// Rows per tile: 2 · kTileRows accumulators, two weight vectors and the input in 16 registers.
constexpr int kTileRows = 6;

void matrix(const MatrixArguments& a) {
    const std::int16_t* weights = pairedWeights(a);
    for (int row = 0; row < a.rows; row += kTileRows) {
        pairRows<kTileRows>(a, row, smaller(a.rows - row, kTileRows), weights);
    }
}

// --- Convolution over windows ---------------------------------------------------------

/// Writes the windows of the output pixels from column `ox` of output row `oy` on (`rows`
/// of them, continuing on the next output rows) as rows of `a.matrix.depth` words: the bytes
/// the portable unfolding gives, widened. Each window row is one 16-byte load; its excess
/// words are overwritten by the next window row, the depth padding or the next pixel's
/// window, and `to` has 16 words of room after the rows. K: the window's height, 0 for any.
template <int K>
void windowRows(const ConvolutionArguments& a, int oy, int ox, int rows, std::int16_t* to) {
    const int kernelHeight = K > 0 ? K : a.kernelHeight;
    const int depth = a.matrix.depth;
    const int tapWords = a.kernelWidth * a.channels;
    const int windowWords = kernelHeight * tapWords;
    const auto rowBytes = static_cast<std::size_t>(a.inputWidth) * a.channels;
    // The depth padding (at most three words) is one 8-byte store, its excess overwritten
    // like the window rows'.
    auto padDepth = [&](std::int16_t* row) {
        if (windowWords < depth) _mm_storel_epi64(reinterpret_cast<__m128i*>(row + windowWords), _mm_setzero_si128());
    };
    auto copy = [](const std::uint8_t* from, std::int16_t* tap) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(tap), _mm256_cvtepu8_epi16(bytes));
    };
    const int iy0 = oy * a.strideHeight - a.padTop;
    const int ix0 = ox * a.strideWidth - a.padLeft;
    if (ox + rows <= a.outputWidth && iy0 >= 0 && iy0 + kernelHeight <= a.inputHeight && ix0 >= 0 &&
        (ox + rows - 1) * a.strideWidth - a.padLeft + a.kernelWidth <= a.inputWidth) {
        // All windows inside the image, on one output row.
        const std::uint8_t* from =
            a.matrix.input + static_cast<std::size_t>(iy0) * rowBytes + static_cast<std::size_t>(ix0) * a.channels;
        const std::size_t step = static_cast<std::size_t>(a.strideWidth) * a.channels;
        for (int r = 0; r < rows; ++r, from += step, to += depth) {
            #pragma GCC unroll 8
            for (int ky = 0; ky < kernelHeight; ++ky) copy(from + ky * rowBytes, to + ky * tapWords);
            padDepth(to);
        }
        return;
    }
    const __m256i pad = _mm256_set1_epi16(a.padByte);
    for (int r = 0; r < rows; ++r, ++ox, to += depth) {
        if (ox == a.outputWidth) {
            ox = 0;
            ++oy;
        }
        const int left = ox * a.strideWidth - a.padLeft;
        const bool inside = left >= 0 && left + a.kernelWidth <= a.inputWidth;
        for (int ky = 0; ky < kernelHeight; ++ky) {
            std::int16_t* tap = to + ky * tapWords;
            const int iy = oy * a.strideHeight - a.padTop + ky;
            if (iy < 0 || iy >= a.inputHeight) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(tap), pad);
                continue;
            }
            const std::uint8_t* from = a.matrix.input + static_cast<std::size_t>(iy) * rowBytes;
            if (inside) {
                copy(from + static_cast<std::size_t>(left) * a.channels, tap);
                continue;
            }
            for (int kx = 0; kx < a.kernelWidth; ++kx) {
                const int ix = left + kx;
                for (int c = 0; c < a.channels; ++c) {
                    tap[kx * a.channels + c] =
                        ix < 0 || ix >= a.inputWidth ? a.padByte : from[static_cast<std::size_t>(ix) * a.channels + c];
                }
            }
        }
        padDepth(to);
    }
}

/// Writes the windows of a tile of Rows output pixels (up to a full tile), from `row0` on,
/// with `windows` into `words` and multiplies them for all blocks.
template <int Rows>
void windowTile(const ConvolutionArguments& a, int row0, int rows, const std::int16_t* weights,
                void (*windows)(const ConvolutionArguments&, int, int, int, std::int16_t*), std::int16_t* words) {
    if constexpr (Rows > 0) {
        if (rows != Rows) return windowTile<Rows - 1>(a, row0, rows, weights, windows, words);
        windows(a, row0 / a.outputWidth, row0 % a.outputWidth, Rows, words);
        pairBlocks<Rows>(a.matrix, words, row0, weights);
    }
}

/// The unfolded rows of a tile are made in 16 bits where a window row fits one 16-byte
/// load (the networks' first convolutions, on the picture's three channels): nothing is
/// written to the scratch and read back, and the matrix product widens nothing.
void convolution(const ConvolutionArguments& a) {
    if (a.kernelWidth * a.channels > 16) return unfoldedConvolution(a, matrix);
    const MatrixArguments& m = a.matrix;
    const std::int16_t* weights = pairedWeights(m);
    static thread_local Widened widened;
    std::int16_t* words = widened.room(static_cast<std::size_t>(kTileRows) * m.depth + 16);
    void (*windows)(const ConvolutionArguments&, int, int, int, std::int16_t*) =
        a.kernelHeight == 3 ? windowRows<3> : a.kernelHeight == 5 ? windowRows<5> : windowRows<0>;
    for (int row = 0; row < m.rows; row += kTileRows) {
        windowTile<kTileRows>(a, row, smaller(m.rows - row, kTileRows), weights, windows, words);
    }
}

// --- Depthwise convolution --------------------------------------------------------------

/// Eight 16-bit offsets as floats.
inline __m256 loadOffsets(const std::int16_t* from) {
    return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from))));
}

/// N outputs of one row for 8 channels (the first `count` of them stored): `rows[ky]`
/// points at the padded input row under the first output's window. Neighbouring outputs
/// share inputs: each is loaded once and added to every output whose window holds it,
/// which keeps each output's sum in the order of its taps.
template <int K, int S, int N>
inline __attribute__((always_inline)) void depthwiseOutputs(const std::int16_t* const* rows, const float* weights,
                                                            int channels, __m256 bias, int count, __m256 minimum,
                                                            __m256 maximum, std::uint8_t* output) {
    __m256 sums[N];
    #pragma GCC unroll 16
    for (int j = 0; j < N; ++j) sums[j] = bias;
    #pragma GCC unroll 16
    for (int ky = 0; ky < K; ++ky) {
        const std::int16_t* row = rows[ky];
        const float* w = weights + ky * K * channels;
        #pragma GCC unroll 64
        for (int t = 0; t < (N - 1) * S + K; ++t) {
            const __m256 x = loadOffsets(row + t * channels);
            #pragma GCC unroll 16
            for (int kx = 0; kx < K; ++kx) {
                const int j = (t - kx) / S;
                if (t >= kx && (t - kx) % S == 0 && j < N) {
                    sums[j] = _mm256_fmadd_ps(x, _mm256_loadu_ps(w + kx * channels), sums[j]);
                }
            }
        }
    }
    #pragma GCC unroll 16
    for (int j = 0; j < N; ++j) storeBytes(output + j * channels, toBytes(sums[j], minimum, maximum), count);
}

/// Copies one input row as offsets from the zero point (exact in 16 bits) into its padded slot.
void padRow(const DepthwiseArguments& a, const std::uint8_t* input, std::int16_t* slot, int paddedWidth) {
    const int channels = a.channels;
    const int copied = smaller(a.inputWidth, paddedWidth - a.padLeft);
    std::memset(slot, 0, sizeof(std::int16_t) * static_cast<std::size_t>(a.padLeft) * channels);
    std::int16_t* to = slot + static_cast<std::size_t>(a.padLeft) * channels;
    const int count = copied * channels;
    const auto zeroPoint = static_cast<std::int16_t>(a.inputZeroPoint);
    const __m256i zeroPoints = _mm256_set1_epi16(zeroPoint);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_sub_epi16(_mm256_cvtepu8_epi16(bytes), zeroPoints));
    }
    for (; i < count; ++i) to[i] = static_cast<std::int16_t>(input[i] - zeroPoint);
    const int right = paddedWidth - a.padLeft - copied;
    if (right > 0) std::memset(to + count, 0, sizeof(std::int16_t) * static_cast<std::size_t>(right) * channels);
}

/// N outputs from column `ox` on, channels from `c` on.
template <int K, int S, int N>
inline __attribute__((always_inline)) void depthwiseColumns(const std::int16_t* const* rows, int ox, int c,
                                                            const float* weights, int channels, __m256 bias,
                                                            int count, __m256 minimum, __m256 maximum,
                                                            std::uint8_t* outputRow) {
    const std::int16_t* at[K];
    #pragma GCC unroll 16
    for (int k = 0; k < K; ++k) at[k] = rows[k] + static_cast<std::size_t>(ox) * S * channels + c;
    depthwiseOutputs<K, S, N>(at, weights, channels, bias, count, minimum, maximum,
                              outputRow + static_cast<std::size_t>(ox) * channels + c);
}

/// The `columns` (fewer than a full group) last outputs of a row.
template <int K, int S, int N>
void depthwiseLastColumns(int columns, const std::int16_t* const* rows, int ox, int c, const float* weights,
                          int channels, __m256 bias, int count, __m256 minimum, __m256 maximum,
                          std::uint8_t* outputRow) {
    if constexpr (N > 0) {
        if (columns == N) {
            depthwiseColumns<K, S, N>(rows, ox, c, weights, channels, bias, count, minimum, maximum, outputRow);
        } else {
            depthwiseLastColumns<K, S, N - 1>(columns, rows, ox, c, weights, channels, bias, count, minimum,
                                              maximum, outputRow);
        }
    }
}

template <int K, int S>
void depthwiseFixed(const DepthwiseArguments& a) {
    // Seven outputs at a time (the landmark models' widths, 7 to 112, are multiples of
    // seven); fourteen for 5 × 5 windows at stride 1, whose sums are each a chain of 25
    // dependent multiply-adds: more chains at once keep both units busy. The registers
    // hold the sums; the multiply-adds read the weights from memory.
    constexpr int kOutputsAtOnce = K == 5 && S == 1 ? 14 : 7;
    const int channels = a.channels;
    const int paddedWidth = (a.outputWidth - 1) * S + K;
    // The rows in 16 bits take half the scratch.
    auto* scratch = reinterpret_cast<std::int16_t*>(a.scratch);
    const std::size_t rowWords = static_cast<std::size_t>(paddedWidth) * channels;
    std::int16_t* zeroRow = scratch + K * rowWords;
    std::memset(zeroRow, 0, sizeof(std::int16_t) * (rowWords + kBlockOutputs));
    int slotRows[K];
    #pragma GCC unroll 16
    for (int k = 0; k < K; ++k) {
        slotRows[k] = -1;
        // The last channels' vectors reach up to 7 values past a row, into the next slot:
        // those lanes are never stored, but they read no uninitialised values either.
        std::memset(scratch + k * rowWords, 0, sizeof(std::int16_t) * kLanes);
    }
    const __m256 minimum = _mm256_set1_ps(a.minimum);
    const __m256 maximum = _mm256_set1_ps(a.maximum);
    for (int oy = 0; oy < a.outputHeight; ++oy) {
        const std::int16_t* rows[K];
        #pragma GCC unroll 16
        for (int ky = 0; ky < K; ++ky) {
            const int iy = oy * S - a.padTop + ky;
            if (iy < 0 || iy >= a.inputHeight) {
                rows[ky] = zeroRow;
                continue;
            }
            const int slot = iy % K;  // the K rows of one window never share a slot
            std::int16_t* slotData = scratch + slot * rowWords;
            if (slotRows[slot] != iy) {
                padRow(a, a.input + static_cast<std::size_t>(iy) * a.inputWidth * channels, slotData, paddedWidth);
                slotRows[slot] = iy;
            }
            rows[ky] = slotData;
        }
        std::uint8_t* outputRow = a.output + static_cast<std::size_t>(oy) * a.outputWidth * channels;
        // Columns outside, channels inside: the windows of one group of columns stay in the
        // first-level cache while all their channels are computed.
        int ox = 0;
        for (; ox + kOutputsAtOnce <= a.outputWidth; ox += kOutputsAtOnce) {
            for (int c = 0; c < channels; c += kLanes) {
                depthwiseColumns<K, S, kOutputsAtOnce>(rows, ox, c, a.weights + c, channels,
                                                       _mm256_loadu_ps(a.bias + c), channels - c, minimum, maximum,
                                                       outputRow);
            }
        }
        for (int c = 0; c < channels; c += kLanes) {
            depthwiseLastColumns<K, S, kOutputsAtOnce - 1>(a.outputWidth - ox, rows, ox, c, a.weights + c, channels,
                                                           _mm256_loadu_ps(a.bias + c), channels - c, minimum, maximum,
                                                           outputRow);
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

// --- Parametric rectifier ------------------------------------------------------------

/// 8 channels from `c` on (the first `count` of them read) before rounding.
inline __m256 preluValues(const PreluArguments& a, const std::uint8_t* in, int c, int count, __m256 zeroPoint,
                          __m256 scale, __m256 base) {
    const __m256 x = _mm256_sub_ps(loadBytes(in + c, count), zeroPoint);
    const __m256 below = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LT_OQ);
    __m256 product = _mm256_mul_ps(x, _mm256_blendv_ps(scale, _mm256_loadu_ps(a.slopes + c), below));
    __asm__("" : "+x"(product));  // rounded before the sum, as the portable kernel does: no fused multiply-add
    return _mm256_add_ps(product, base);
}

/// 32 values as bytes, clamped to [0, 255] and rounded to the nearest even integer as
/// toBytes() does: the floats are kept below 256 (and the conversion in range), the rest
/// is the saturation of the narrowing, the same bytes since rounding is monotonic.
inline __m256i toThirtyTwoBytes(const __m256 (&values)[4]) {
    const __m256 top = _mm256_set1_ps(255.0f);
    __m256i whole[4];
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) whole[k] = _mm256_cvtps_epi32(_mm256_min_ps(values[k], top));
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packs_epi32(whole[0], whole[1]), _mm256_packs_epi32(whole[2], whole[3]));
    // 32-bit pieces: 0-3 of values 0, 1, 2, 3, then 4-7 of each -> values 0 to 3 in order.
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

void prelu(const PreluArguments& a) {
    const auto channels = static_cast<std::size_t>(a.channels);
    const __m256 zeroPoint = _mm256_set1_ps(a.inputZeroPoint);
    const __m256 scale = _mm256_set1_ps(a.scale);
    const __m256 base = _mm256_set1_ps(a.outputZeroPoint);
    const __m256 minimum = _mm256_setzero_ps();
    const __m256 maximum = _mm256_set1_ps(255.0f);
    const std::uint8_t* in = a.input;
    std::uint8_t* out = a.output;
    for (std::size_t p = 0; p < a.pixels; ++p, in += channels, out += channels) {
        int c = 0;
        for (; c + 4 * kLanes <= a.channels; c += 4 * kLanes) {
            __m256 values[4];
            #pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) values[k] = preluValues(a, in, c + k * kLanes, kLanes, zeroPoint, scale, base);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), toThirtyTwoBytes(values));
        }
        for (; c < a.channels; c += kLanes) {
            const __m256 value = preluValues(a, in, c, a.channels - c, zeroPoint, scale, base);
            storeBytes(out + c, toBytes(value, minimum, maximum), a.channels - c);
        }
    }
}

}  // namespace

const Kernels& detail::avx2Kernels() {
    static const Kernels kernels{"avx2", matrix, convolution, depthwise, prelu};
    return kernels;
}

}  // namespace vanto::nn::int8

#endif
