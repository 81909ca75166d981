// Plans a graph in 8 bits: which tensors are bytes (and over which range), which
// are single precision, which additions fold into the convolution before them, and
// where each tensor lives in one arena (tensors whose last reader has run give their
// room to later ones, so the working set stays small).
#include "Vision/Runtime/Int8GraphRunner.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vanto::nn {
namespace {

// Turns a graph and its calibrated value ranges into a flat list of steps, then runs those steps
// over one byte arena. The constructor first calls planSteps, which picks each tensor's storage
// and quantization and builds steps that own their prepared weights. It then calls placeTensors,
// which turns tensor lifetimes into arena offsets, sizes the arena and the shared scratch, and
// fills the depthwise steps' pointers. Callers write the image bytes through input(), call run(),
// then read output(i). run executes the steps in list order through runStep, and finishOutputs
// then turns byte outputs into single precision.
constexpr std::size_t kAlignment = 64;
/// Room after the arena and the scratch for copies that read or write a little past
/// their data.
constexpr std::size_t kCopyBytes = 16;
/// The input image: value · 255 as bytes.
constexpr float kInputScale = 1.0f / 255.0f;

// Rounds up to a multiple of `alignment`: alignUp(100, 64) is 128, and alignUp(128, 64) stays 128.
std::size_t alignUp(std::size_t value, std::size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

/// Zero-filled, 64-byte aligned storage for `count` values.
template <typename T>
class AlignedArray {
public:
    // An empty array has a null pointer and a size of zero.
    AlignedArray() = default;
    // The byte count is rounded up to a multiple of 64, as aligned_alloc requires, and a count of
    // zero still allocates one element's worth. The zero fill matters to callers: padded weight
    // columns, padded output lanes and the extra depthwise room all read as zero.
    explicit AlignedArray(std::size_t count) : count_(count) {
        const std::size_t bytes = alignUp(std::max<std::size_t>(count, 1) * sizeof(T), kAlignment);
        data_.reset(static_cast<T*>(std::aligned_alloc(kAlignment, bytes)));
        if (!data_) throw std::bad_alloc();
        std::memset(static_cast<void*>(data_.get()), 0, bytes);
    }
    T* data() const { return data_.get(); }
    std::size_t size() const { return count_; }
    // No bounds check; a const array still hands out writable elements.
    T& operator[](std::size_t index) const { return data_.get()[index]; }

private:
    // Releases with std::free, the counterpart of aligned_alloc.
    struct Free {
        void operator()(T* pointer) const { std::free(pointer); }
    };
    std::unique_ptr<T, Free> data_;
    std::size_t count_ = 0;
};

// `none` marks a tensor that no step computes, such as a constant or an unreached one.
enum class Storage { none, bytes, floats };

// A byte b stands for (b − zeroPoint) · scale; zeroPoint always holds a whole number within [0,
// 255].
struct Quantization {
    float scale = 1;
    float zeroPoint = 0;
};

/// Bytes over [min(range, 0), max(range, 0)]: zero is always exactly representable
/// (it is what padding adds).
Quantization quantizationOf(const ValueRange& range) {
    // Example: the range [−1, 3] gives low −1 and high 3, scale 4/255, and zero point nearbyint(1
    // · 255 / 4) = nearbyint(63.75) = 64.
    const float low = std::min(range.minimum, 0.0f);
    const float high = std::max(range.maximum, 0.0f);
    float scale = (high - low) / 255.0f;
    // A range of only zero, or a non-finite one, falls back to the input image's scale, so later
    // divisions by the scale stay finite.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0f / 255.0f;
    const float zeroPoint = std::clamp(std::nearbyint(-low / scale), 0.0f, 255.0f);
    return {scale, zeroPoint};
}

/// The fused activation as limits on the output bytes.
std::pair<float, float> byteLimits(Activation activation, const Quantization& q) {
    const ValueLimits limits = activationLimits(activation);
    // Each activation limit maps to the byte that stands for it, clamped to [0, 255]. With zero
    // point 64 and scale 4/255, a limit of 0 maps to byte 64, and any limit above about 3 maps to
    // 255. The results need not be whole numbers.
    auto toByte = [&](float value) { return std::clamp(q.zeroPoint + value / q.scale, 0.0f, 255.0f); };
    return {toByte(limits.minimum), toByte(limits.maximum)};
}

// Each kind is handled by one case of runStep.
enum class StepKind {
    matrix,
    depthwise,
    add,
    prelu,
    maxPool,
    pad,
    resize,
    mean,
    fullyConnected,
    logistic,
    concatenate,
    dequantize
};

using int8::Window;  // of convolutions other than 1 × 1, and of depthwise ones

// One record serves every kind of step; only the fields that kind reads are filled. All pointers
// into the arena are derived at run time from tensor indices, except for the depthwise arguments.
struct Step {
    StepKind kind = StepKind::matrix;
    std::string name;
    int input = -1;   // tensor indices
    int second = -1;  // the residual of a matrix step, the other addend of an add step
    int output = -1;

    // matrix
    bool unfold = false;
    // Rows and columns of the input and output, kernel, stride and top and left padding; resize
    // uses only the sizes.
    Window window;
    // The byte written wherever the window or the pad reaches outside the input: the input's zero
    // point, so it stands for real zero.
    std::uint8_t padByte = 0;
    // rows is the number of output pixels for a matrix step, the number of images for resize, max
    // pool and mean, and the number of input rows for a fully connected step.
    int rows = 0, depth = 0, outputs = 0;
    // Laid out by int8::packedIndex over `depth` columns; columns past the real taps and outputs
    // past the real ones stay zero.
    AlignedArray<std::int8_t> packedWeights;
    AlignedArray<std::int32_t> bias;
    AlignedArray<float> scale, offset;
    // Output byte limits from the fused activation.
    float minimum = 0, maximum = 255;
    // Converts a residual byte into output bytes: the residual's scale over the output's.
    float residualScale = 0;

    // depthwise
    int8::DepthwiseArguments depthwise;
    // Weights are pre-multiplied by input scale / output scale; the bias is in output bytes with
    // the zero point added.
    AlignedArray<float> depthwiseWeights, depthwiseBias;

    // add: output = first · firstScale + second · secondScale + constant
    float firstScale = 0, secondScale = 0, constant = 0;
    // For add this is the element count, for prelu the pixels, for pad the output bytes, for
    // concatenate the outer slices, for mean the pixels per image, and for logistic and dequantize
    // the values.
    std::size_t count = 0;

    // mean: count = pixels, channels; dequantize: count values
    int channels = 0;
    // The input's quantization, for steps that turn bytes into single precision or need its zero
    // point.
    Quantization from;

    // prelu: the kernel's arguments (slopes times firstScale, constant the output zero point)
    AlignedArray<float> slopes;

    // pad: the input's dimensions, the output's, and where the input starts in it (NHWC, rank 4)
    std::array<int, 4> inputDimensions{}, outputDimensions{}, before{};

    // resize: for each output row and column the two input rows or columns and the weight of the second
    std::vector<int> lowY, highY, lowX, highX;
    std::vector<float> fractionY, fractionX;

    // concatenate: the joined tensors, each taking count / outer values of every outer slice
    std::vector<int> sources;

    // fully connected
    std::vector<float> floatWeights, floatBias;
    // Limits applied to the fully connected sums, taken from the fused activation.
    ValueLimits floatClamp{};

    double milliseconds = 0;  // while timing
};

#if defined(__SSE2__)
/// 16 bytes as four vectors of four floats.
void widenBytes(__m128i bytes, __m128 (&values)[4]) {
    // Unpacking against zero bytes zero-extends, so bytes 128 to 255 stay positive.
    const __m128i nothing = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(bytes, nothing);
    const __m128i high = _mm_unpackhi_epi8(bytes, nothing);
    values[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, nothing));
    values[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, nothing));
    values[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, nothing));
    values[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, nothing));
}

/// Four vectors of four floats clamped to [minimum, maximum] (within [0, 255]) and rounded
/// to the nearest integer, ties to even, as 16 bytes.
__m128i narrowToBytes(const __m128 (&values)[4], __m128 minimum, __m128 maximum) {
    __m128i words[4];
    // _mm_cvtps_epi32 rounds in the current SSE rounding mode, which is to nearest, ties to even,
    // by default. The clamp keeps every value within a byte, so the saturating packs that follow
    // change nothing.
    for (int k = 0; k < 4; ++k) words[k] = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(values[k], minimum), maximum));
    return _mm_packus_epi16(_mm_packs_epi32(words[0], words[1]), _mm_packs_epi32(words[2], words[3]));
}
#endif

std::string shapeText(const std::vector<int>& shape) {
    std::string text;
    // A rank-4 shape drops its leading batch size: {1, 224, 224, 3} gives "224x224x3", while {10,
    // 5} gives "10x5".
    for (std::size_t d = shape.size() >= 4 ? 1 : 0; d < shape.size(); ++d) {
        if (!text.empty()) text += "x";
        text += std::to_string(shape[d]);
    }
    return text;
}

}  // namespace

// Holds the plan of every tensor, the step list and the memory the steps run in.
struct Int8GraphRunner::Implementation {
    // A copy of the graph; the constructor later empties its weight data, leaving only shapes,
    // names and operations.
    Graph graph;
    // A reference only, so the kernels must outlive the runner.
    const int8::Kernels& kernels;
    const ActivationRanges* ranges = nullptr;  // while planning

    // Where one tensor lives and how its bytes are read.
    struct TensorPlan {
        Storage storage = Storage::none;
        Quantization quantization;
        // Byte offset in the arena; it is meaningful only once `placed` is set, and only for
        // tensors that are not aliases.
        std::size_t offset = 0;
        std::size_t bytes = 0;
        int aliasOf = -1;  // a reshape shares the bytes of its source
        // Set by placeTensors so that a tensor is given room only once.
        bool placed = false;
    };
    // One plan per graph tensor, then one per dequantized copy that floatsOf appends.
    std::vector<TensorPlan> tensors;
    std::vector<Step> steps;
    AlignedArray<std::uint8_t> arena;
    AlignedArray<std::uint8_t> scratch;  // one step's working room: unfolded rows, depthwise rows, the mean's sums
    // One vector per graph output, in the same order; a vector is empty when that output is
    // already single precision.
    std::vector<std::vector<float>> dequantizedOutputs;  // graph outputs stored as bytes
    std::vector<int> inputShape;

    Implementation(const Graph& g, const int8::Kernels& k) : graph(g), kernels(k), tensors(g.tensors.size()) {}

    const Tensor& tensor(int index) const { return graph.tensors[static_cast<std::size_t>(index)]; }
    TensorPlan& plan(int index) { return tensors[static_cast<std::size_t>(index)]; }
    // Follows aliasOf to the tensor that owns the storage. Chains arise when a reshape reads
    // another reshape. Quantization and offsets are always read from the root.
    int root(int index) const {
        while (tensors[static_cast<std::size_t>(index)].aliasOf >= 0) index = tensors[static_cast<std::size_t>(index)].aliasOf;
        return index;
    }

    // Throws ModelError naming the operation kind and the reason.
    [[noreturn]] static void refuse(const Operation& operation, const std::string& why) {
        throw ModelError(std::string(toString(operation.kind)) + " " + why);
    }

    // Only valid during planning, while `ranges` is set; a tensor name missing from the
    // calibration throws.
    Quantization calibrated(int index) const {
        const auto found = ranges->ranges.find(tensor(index).name);
        if (found == ranges->ranges.end()) throw ModelError("no calibrated range for " + tensor(index).name);
        return quantizationOf(found->second);
    }

    /// Checks that the weights (input 1) and the bias (input 2, optional) are constant
    /// single-precision values; returns the bias tensor or -1.
    int weightsAndBias(const Operation& operation) const {
        // Counts as constant single precision only when the floats vector holds every element.
        auto floatConstant = [&](int index) {
            const Tensor& t = tensor(index);
            return !t.isInteger && t.floats.size() == t.elementCount();
        };
        if (!floatConstant(operation.inputs[1])) refuse(operation, "needs constant weights");
        const int bias = operation.inputs.size() > 2 ? operation.inputs[2] : -1;
        if (bias >= 0 && !floatConstant(bias)) refuse(operation, "needs a constant bias");
        return bias;
    }

    // Checks the index's own plan; a reshape copies its source's storage, so reshaped byte tensors
    // pass.
    void requireBytes(const Operation& operation, int index) const {
        if (tensors[static_cast<std::size_t>(index)].storage != Storage::bytes) refuse(operation, "needs an 8-bit input");
    }

    void setBytes(int index, Quantization quantization) {
        plan(index).storage = Storage::bytes;
        plan(index).quantization = quantization;
        // One byte per element.
        plan(index).bytes = tensor(index).elementCount();
    }

    void setFloats(int index) {
        plan(index).storage = Storage::floats;
        plan(index).bytes = tensor(index).elementCount() * sizeof(float);
    }

    /// A step from `in` to `out`, which becomes bytes over its calibrated range.
    Step byteStep(StepKind kind, int in, int out) {
        // The output's quantization is fixed here, so callers read plan(out) only after this call.
        setBytes(out, calibrated(out));
        Step step;
        step.kind = kind;
        step.input = in;
        step.output = out;
        return step;
    }

    // For a 3×3 filter of stride 2 on a 224×224×3 input, this gives the kind's name followed by
    // "3x3/2 224x224x3"; only the vertical stride appears.
    static std::string windowName(const Operation& operation, int height, int width, const std::vector<int>& input) {
        return std::string(toString(operation.kind)) + " " + std::to_string(height) + "x" + std::to_string(width) +
               "/" + std::to_string(operation.strideHeight) + " " + shapeText(input);
    }

    /// A single-precision copy of a byte tensor, for the operations that need one.
    int floatsOf(int index) {
        // Returns the tensor itself when it is already single precision; otherwise it adds a
        // dequantize step and returns the index of that step's output.
        if (plan(index).storage == Storage::floats) return index;
        Step step;
        step.kind = StepKind::dequantize;
        step.name = "DEQUANTIZE " + tensor(index).name;
        step.input = index;
        step.count = tensor(index).elementCount();
        step.from = plan(root(index)).quantization;
        // The copy lives in a tensor of its own, appended after the graph's.
        step.output = static_cast<int>(tensors.size());
        // The new index has a plan but no graph tensor, so only plan-based lookups such as
        // floatsAt may be used with it; tensor() must not be.
        tensors.push_back({});
        tensors.back().storage = Storage::floats;
        tensors.back().bytes = step.count * sizeof(float);
        // Pushed before the consumer's step, so the copy is made first at run time.
        steps.push_back(std::move(step));
        return steps.back().output;
    }

    /// The operations that read each tensor.
    std::vector<std::vector<const Operation*>> readers() const {
        // Inputs of −1 are skipped; an operation that reads a tensor twice is listed twice, which
        // makes it fail soleAddition's single-reader test.
        std::vector<std::vector<const Operation*>> result(graph.tensors.size());
        for (const auto& operation : graph.operations) {
            for (int input : operation.inputs) {
                if (input >= 0) result[static_cast<std::size_t>(input)].push_back(&operation);
            }
        }
        return result;
    }

    bool isGraphOutput(int index) const {
        // Graph outputs must keep their own stored values, so no addition may absorb them.
        return std::find(graph.outputs.begin(), graph.outputs.end(), index) != graph.outputs.end();
    }

    // With `addition` and `residual` set, the convolution's own output is never stored: the step
    // writes the addition's output, adding the residual bytes before rounding.
    void planConvolution(const Operation& operation, const Operation* addition, int residual) {
        const int in = operation.inputs[0];
        requireBytes(operation, in);
        const int bias = weightsAndBias(operation);
        if (operation.dilationHeight != 1 || operation.dilationWidth != 1) refuse(operation, "with dilation");
        const auto& inShape = tensor(in).shape;
        const auto& filter = tensor(operation.inputs[1]).shape;
        // When folded, the step's output is the addition's output; soleAddition has checked that
        // both have the same shape.
        const int out = addition ? addition->outputs[0] : operation.outputs[0];
        const auto& outShape = tensor(operation.outputs[0]).shape;
        // The input's quantization sets the padding byte and the integer bias correction below.
        const Quantization input = plan(root(in)).quantization;
        Step step = byteStep(StepKind::matrix, in, out);
        const Quantization output = plan(out).quantization;
        // Padding stays zero for valid padding; same padding sets only the top and left amounts.
        step.window = {inShape[1], inShape[2], inShape[3], outShape[1], outShape[2], filter[1], filter[2],
                       operation.strideHeight, operation.strideWidth, 0, 0};
        if (operation.samePadding) {
            step.window.padTop = samePadding(inShape[1], outShape[1], operation.strideHeight, filter[1]).first;
            step.window.padLeft = samePadding(inShape[2], outShape[2], operation.strideWidth, filter[2]).first;
        }
        // The values in one output channel's filter: kernel height · width · input channels.
        const int taps = filter[1] * filter[2] * filter[3];
        // Only a 1×1 filter at stride 1, with taps a multiple of the depth step, reads the input
        // pixels directly as the matrix rows. Every other case unfolds the windows into scratch
        // first.
        step.unfold = filter[1] != 1 || filter[2] != 1 || operation.strideHeight != 1 || operation.strideWidth != 1 ||
                      taps % int8::kDepthStep != 0;
        // Unfolding is refused when the batch is larger than one image.
        if (step.unfold && inShape[0] != 1) refuse(operation, "on more than one image");
        // Padding with the input's zero point makes padded taps contribute real zero.
        step.padByte = static_cast<std::uint8_t>(input.zeroPoint);
        // One matrix row per output pixel, across the whole batch.
        step.rows = outShape[0] * outShape[1] * outShape[2];
        // Taps rounded up to whole depth steps; for example, with a step of 8, taps 27 gives depth
        // 32. The extra columns hold zero weights.
        step.depth = (taps + int8::kDepthStep - 1) / int8::kDepthStep * int8::kDepthStep;
        step.outputs = filter[0];
        step.name = windowName(operation, filter[1], filter[2], inShape) + " -> " + std::to_string(filter[0]) +
                    (addition ? " + ADD" : "");

        // Weights: one scale per output channel, the largest magnitude on ±127.
        const int blocks = (step.outputs + int8::kBlockOutputs - 1) / int8::kBlockOutputs;
        // Outputs rounded up to whole blocks; the padded outputs keep zero weights, bias, scale
        // and offset.
        const auto padded = static_cast<std::size_t>(blocks * int8::kBlockOutputs);
        step.packedWeights = AlignedArray<std::int8_t>(padded * static_cast<std::size_t>(step.depth));
        step.bias = AlignedArray<std::int32_t>(padded);
        step.scale = AlignedArray<float>(padded);
        step.offset = AlignedArray<float>(padded);
        const auto& weights = tensor(operation.inputs[1]).floats;
        // A folded convolution has no activation of its own (soleAddition checks this), so the
        // addition's activation bounds the result.
        const auto [low, high] = byteLimits((addition ? addition : &operation)->activation, output);
        step.minimum = low;
        step.maximum = high;
        float residualOffset = 0;
        // The residual r stands for skipScale · (r − skipZero). In output bytes this is r ·
        // residualScale − skipZero · residualScale, and the constant part moves into the offset.
        if (residual >= 0) {
            const Quantization skip = plan(root(residual)).quantization;
            step.second = residual;
            step.residualScale = skip.scale / output.scale;
            residualOffset = -skip.zeroPoint * step.residualScale;
        }
        // Each output channel gets its own weight scale, so a channel of small weights keeps its
        // precision.
        for (int n = 0; n < step.outputs; ++n) {
            const float* w = weights.data() + static_cast<std::size_t>(n) * taps;
            float largest = 0;
            for (int k = 0; k < taps; ++k) largest = std::max(largest, std::fabs(w[k]));
            // Example: if the largest magnitude is 0.5, the scale is 0.5/127. A weight of 0.25
            // then becomes nearbyint(63.5) = 64. An all-zero filter uses scale 1, which avoids
            // dividing by zero.
            const float weightScale = largest > 0 ? largest / 127.0f : 1.0f;
            std::int32_t sum = 0;
            for (int k = 0; k < taps; ++k) {
                const auto q = static_cast<std::int8_t>(std::clamp(std::nearbyint(w[k] / weightScale), -127.0f, 127.0f));
                step.packedWeights[int8::packedIndex(n, k, step.depth)] = q;
                sum += q;
            }
            // The sum of (x − zeroIn) · q equals Σ x·q − zeroIn · Σ q. This integer correction
            // removes the input zero point from the plain byte products.
            step.bias[static_cast<std::size_t>(n)] = -static_cast<std::int32_t>(input.zeroPoint) * sum;
            // Converts the corrected integer sum to output bytes: inputScale · weightScale /
            // outputScale.
            step.scale[static_cast<std::size_t>(n)] = input.scale * weightScale / output.scale;
            const float biasValue = bias >= 0 ? tensor(bias).floats[static_cast<std::size_t>(n)] : 0.0f;
            // The float bias in output bytes, plus the output zero point, plus the residual's
            // constant part. The terms are set up so that (sum + bias) · scale + offset + residual
            // · residualScale gives the output byte.
            step.offset[static_cast<std::size_t>(n)] = biasValue / output.scale + output.zeroPoint + residualOffset;
        }
        steps.push_back(std::move(step));
    }

    // Depthwise convolutions keep their weights in single precision, pre-scaled so the kernel
    // works from input bytes to output bytes.
    void planDepthwise(const Operation& operation) {
        const int in = operation.inputs[0];
        const int out = operation.outputs[0];
        requireBytes(operation, in);
        const int bias = weightsAndBias(operation);
        if (operation.depthMultiplier != 1) refuse(operation, "with a depth multiplier");
        if (operation.dilationHeight != 1 || operation.dilationWidth != 1) refuse(operation, "with dilation");
        const auto& inShape = tensor(in).shape;
        const auto& outShape = tensor(out).shape;
        const auto& filter = tensor(operation.inputs[1]).shape;
        // Refused when the batch is larger than one image.
        if (inShape[0] != 1) refuse(operation, "on more than one image");
        const Quantization input = plan(root(in)).quantization;
        Step step = byteStep(StepKind::depthwise, in, out);
        const Quantization output = plan(out).quantization;
        step.name = windowName(operation, filter[1], filter[2], inShape);
        const int channels = inShape[3];
        const int taps = filter[1] * filter[2];
        // Sized with one zero-filled block beyond the last channel, both for the weights and for
        // the bias.
        step.depthwiseWeights = AlignedArray<float>(static_cast<std::size_t>(taps) * channels + int8::kBlockOutputs);
        step.depthwiseBias = AlignedArray<float>(static_cast<std::size_t>(channels) + int8::kBlockOutputs);
        const auto& weights = tensor(operation.inputs[1]).floats;
        // (x − zeroIn) · inScale · w / outScale equals (x − zeroIn) · (w · factor), so the
        // pre-scaled weights give output units directly; the input zero point travels in the
        // arguments.
        const float factor = input.scale / output.scale;
        for (std::size_t i = 0; i < static_cast<std::size_t>(taps) * channels; ++i) {
            step.depthwiseWeights[i] = weights[i] * factor;
        }
        for (int c = 0; c < channels; ++c) {
            const float biasValue = bias >= 0 ? tensor(bias).floats[static_cast<std::size_t>(c)] : 0.0f;
            // The bias in output bytes, with the output zero point folded in.
            step.depthwiseBias[static_cast<std::size_t>(c)] = biasValue / output.scale + output.zeroPoint;
        }
        // These arguments go to the kernel as they are; their input, output and scratch pointers
        // are filled by placeTensors, once the arena exists.
        auto& d = step.depthwise;
        d.inputHeight = inShape[1];
        d.inputWidth = inShape[2];
        d.channels = channels;
        d.inputZeroPoint = input.zeroPoint;
        d.outputHeight = outShape[1];
        d.outputWidth = outShape[2];
        d.kernelHeight = filter[1];
        d.kernelWidth = filter[2];
        d.strideHeight = operation.strideHeight;
        d.strideWidth = operation.strideWidth;
        if (operation.samePadding) {
            d.padTop = samePadding(d.inputHeight, d.outputHeight, d.strideHeight, d.kernelHeight).first;
            d.padLeft = samePadding(d.inputWidth, d.outputWidth, d.strideWidth, d.kernelWidth).first;
        }
        // These point into the step's own heap arrays, so moving the Step or growing `steps` does
        // not invalidate them.
        d.weights = step.depthwiseWeights.data();
        d.bias = step.depthwiseBias.data();
        std::tie(d.minimum, d.maximum) = byteLimits(operation.activation, output);
        steps.push_back(std::move(step));
    }

    // Adds two byte tensors of the same shape, each rescaled to the output's scale.
    void planAdd(const Operation& operation) {
        const int first = operation.inputs[0];
        const int second = operation.inputs[1];
        const int out = operation.outputs[0];
        requireBytes(operation, first);
        requireBytes(operation, second);
        // The shapes must match exactly; no broadcasting is done.
        if (tensor(first).shape != tensor(second).shape) refuse(operation, "with broadcasting");
        const Quantization a = plan(root(first)).quantization;
        const Quantization b = plan(root(second)).quantization;
        Step step = byteStep(StepKind::add, first, out);
        const Quantization output = plan(out).quantization;
        step.name = "ADD " + shapeText(tensor(out).shape);
        step.second = second;
        step.count = tensor(out).elementCount();
        step.firstScale = a.scale / output.scale;
        step.secondScale = b.scale / output.scale;
        // The output byte is zeroOut + (a − zeroA) · sA/sO + (b − zeroB) · sB/sO. Collecting the
        // fixed terms gives `constant`. For example, zeros 10, 20 and 5 with both ratios 0.5 give
        // 5 − 5 − 10 = −10.
        step.constant = output.zeroPoint - a.zeroPoint * step.firstScale - b.zeroPoint * step.secondScale;
        std::tie(step.minimum, step.maximum) = byteLimits(operation.activation, output);
        steps.push_back(std::move(step));
    }

    // Negative inputs are multiplied by a per-channel slope; the slopes are pre-scaled into output
    // units like the positive path.
    void planPrelu(const Operation& operation) {
        const int in = operation.inputs[0];
        const int out = operation.outputs[0];
        requireBytes(operation, in);
        const Quantization input = plan(root(in)).quantization;
        Step step = byteStep(StepKind::prelu, in, out);
        const Quantization output = plan(out).quantization;
        step.name = "PRELU " + shapeText(tensor(in).shape);
        step.channels = tensor(in).shape.back();  // one slope per channel (checked with the shapes)
        // The pixel count; for a shape such as {1, 8, 8, 16}, this gives 1024 / 16 = 64 pixels of
        // 16 channels.
        step.count = step.channels > 0 ? tensor(in).elementCount() / static_cast<std::size_t>(step.channels) : 0;
        step.from = input;
        step.firstScale = input.scale / output.scale;
        step.constant = output.zeroPoint;
        const auto& slope = tensor(operation.inputs[1]).floats;
        // Rounded up to whole blocks; entries past the real slopes stay zero.
        step.slopes = AlignedArray<float>(alignUp(static_cast<std::size_t>(step.channels), int8::kBlockOutputs));
        for (std::size_t c = 0; c < slope.size(); ++c) step.slopes[c] = slope[c] * step.firstScale;
        steps.push_back(std::move(step));
    }

    // Pads a byte tensor of rank four or less by copying it into a buffer pre-filled with the
    // zero-point byte.
    void planPad(const Operation& operation) {
        const int in = operation.inputs[0];
        const int out = operation.outputs[0];
        requireBytes(operation, in);
        const auto& inShape = tensor(in).shape;
        const auto& outShape = tensor(out).shape;
        if (inShape.size() > 4) refuse(operation, "of more than four dimensions");
        // Zero is one of the bytes: the output keeps the input's scale and pads with its zero point.
        const Quantization q = plan(root(in)).quantization;
        // The output keeps the input's quantization rather than a calibrated one.
        setBytes(out, q);
        Step step;
        step.kind = StepKind::pad;
        step.name = "PAD " + shapeText(inShape) + " -> " + shapeText(outShape);
        step.input = in;
        step.output = out;
        step.padByte = static_cast<std::uint8_t>(q.zeroPoint);
        step.count = tensor(out).elementCount();
        // Read as (before, after) pairs per dimension, so entry 2·d is the padding before
        // dimension d.
        const auto& paddings = tensor(operation.inputs[1]).integers;  // checked with the shapes
        // Lower ranks are widened to four with leading dimensions of size 1. For example, {5, 3}
        // becomes {1, 1, 5, 3} with no padding before the first two.
        const std::size_t lead = 4 - inShape.size();
        for (std::size_t d = 0; d < 4; ++d) {
            step.inputDimensions[d] = d < lead ? 1 : inShape[d - lead];
            step.outputDimensions[d] = d < lead ? 1 : outShape[d - lead];
            step.before[d] = d < lead ? 0 : paddings[2 * (d - lead)];
        }
        steps.push_back(std::move(step));
    }

    // Bilinear resizing of a batch of byte images, with the sampling rows, columns and weights
    // computed once here.
    void planResize(const Operation& operation) {
        const int in = operation.inputs[0];
        const int out = operation.outputs[0];
        requireBytes(operation, in);
        if (operation.alignCorners && operation.halfPixelCenters) {
            refuse(operation, "cannot both align corners and centre half pixels");
        }
        const auto& inShape = tensor(in).shape;
        const auto& outShape = tensor(out).shape;
        // An empty input or output image is refused, which keeps the clamp range and the scale
        // below well defined.
        if (std::min({inShape[1], inShape[2], outShape[1], outShape[2]}) < 1) refuse(operation, "of an empty image");
        // A weighted mean of bytes lies within their range: the output keeps the input's scale.
        setBytes(out, plan(root(in)).quantization);
        Step step;
        step.kind = StepKind::resize;
        step.name = "RESIZE_BILINEAR " + shapeText(inShape) + " -> " + shapeText(outShape);
        step.input = in;
        step.output = out;
        // The batch size: runResize repeats the same tables for each image.
        step.rows = inShape[0];
        step.window.inputHeight = inShape[1];
        step.window.inputWidth = inShape[2];
        step.window.channels = inShape[3];
        step.window.outputHeight = outShape[1];
        step.window.outputWidth = outShape[2];
        // TensorFlow's sampling positions, clamped to the image.
        auto axis = [&](int input, int output, std::vector<int>& low, std::vector<int>& high,
                        std::vector<float>& fraction) {
            // Example: without flags, an input of 4 resized to an output of 8 gives scale 0.5.
            // Output 3 then samples 1.5, which reads rows 1 and 2 with a weight of 0.5 on row 2.
            // With half-pixel centres, output 0 samples −0.25, which is clamped to 0. Aligning
            // corners with an output of 8 gives a scale of 3/7.
            const float scale = operation.alignCorners && output > 1 ? static_cast<float>(input - 1) / (output - 1)
                                                                     : static_cast<float>(input) / output;
            for (int o = 0; o < output; ++o) {
                const float position = operation.halfPixelCenters ? (o + 0.5f) * scale - 0.5f : o * scale;
                // The clamp keeps both samples inside the image, so the cast to int truncates a
                // non-negative value.
                const float at = std::clamp(position, 0.0f, static_cast<float>(input - 1));
                const int first = static_cast<int>(at);
                low.push_back(first);
                // At the last row or column, both samples are the same row or column.
                high.push_back(std::min(first + 1, input - 1));
                fraction.push_back(at - static_cast<float>(first));
            }
        };
        axis(inShape[1], outShape[1], step.lowY, step.highY, step.fractionY);
        axis(inShape[2], outShape[2], step.lowX, step.highX, step.fractionX);
        steps.push_back(std::move(step));
    }

    // Joins byte or single-precision tensors into one single-precision tensor, dequantizing the
    // byte parts as they are copied.
    void planConcatenate(const Operation& operation) {
        const int out = operation.outputs[0];
        const auto& outShape = tensor(out).shape;
        Step step;
        step.kind = StepKind::concatenate;
        step.name = "CONCATENATION -> " + shapeText(outShape);
        step.output = out;
        step.count = 1;  // the slices before the axis
        // For example, joining along axis 2 of a shape {1, 4, 6, 10} gives 1 · 4 = 4 outer slices.
        for (int d = 0; d < concatenationAxis(graph, operation); ++d) step.count *= static_cast<std::size_t>(outShape[d]);
        for (int source : operation.inputs) {
            // Each source must already have storage; a constant input is refused.
            if (plan(source).storage == Storage::none) refuse(operation, "needs computed inputs");
            step.sources.push_back(source);
        }
        // The joined values are what the graph hands out: single precision, exactly as each part had them.
        setFloats(out);
        steps.push_back(std::move(step));
    }

    // Max pooling works directly on the bytes, because the byte order matches the real order.
    void planMaxPool(const Operation& operation) {
        const int in = operation.inputs[0];
        const int out = operation.outputs[0];
        requireBytes(operation, in);
        const auto& inShape = tensor(in).shape;
        const auto& outShape = tensor(out).shape;
        // The largest of some bytes is one of them: the output keeps the input's scale.
        const Quantization q = plan(root(in)).quantization;
        setBytes(out, q);
        Step step;
        step.kind = StepKind::maxPool;
        step.name = windowName(operation, operation.filterHeight, operation.filterWidth, inShape);
        step.input = in;
        step.output = out;
        step.window = {inShape[1], inShape[2], inShape[3], outShape[1], outShape[2], operation.filterHeight,
                       operation.filterWidth, operation.strideHeight, operation.strideWidth, 0, 0};
        if (operation.samePadding) {
            step.window.padTop = samePadding(inShape[1], outShape[1], operation.strideHeight, operation.filterHeight).first;
            step.window.padLeft = samePadding(inShape[2], outShape[2], operation.strideWidth, operation.filterWidth).first;
        }
        step.rows = inShape[0];
        // The activation limits are expressed in the input's own quantization, since the output
        // shares it.
        std::tie(step.minimum, step.maximum) = byteLimits(operation.activation, q);
        steps.push_back(std::move(step));
    }

    // Averages each channel over the image's pixels and writes single precision.
    void planMean(const Operation& operation) {
        const int in = operation.inputs[0];
        requireBytes(operation, in);
        const auto& shape = tensor(in).shape;  // the spatial mean of an image (checked with the shapes)
        setFloats(operation.outputs[0]);
        Step step;
        step.kind = StepKind::mean;
        step.name = "MEAN " + shapeText(shape);
        step.input = in;
        step.output = operation.outputs[0];
        step.rows = shape[0];
        // Pixels per image. runMean sums them in 32-bit unsigned integers, which can hold about
        // 16.8 million pixels of 255.
        step.count = static_cast<std::size_t>(shape[1]) * shape[2];
        step.channels = shape[3];
        step.from = plan(root(in)).quantization;
        steps.push_back(std::move(step));
    }

    // Fully connected layers run in single precision on a dequantized copy of their input.
    void planFullyConnected(const Operation& operation) {
        // The step reads the copy, while shape questions below still go to the original graph
        // tensor.
        const int in = floatsOf(operation.inputs[0]);
        const int bias = weightsAndBias(operation);
        const auto& filter = tensor(operation.inputs[1]).shape;
        setFloats(operation.outputs[0]);
        Step step;
        step.kind = StepKind::fullyConnected;
        step.name = "FULLY_CONNECTED " + std::to_string(filter[1]) + " -> " + std::to_string(filter[0]);
        step.input = in;
        step.output = operation.outputs[0];
        step.depth = filter[1];
        step.outputs = filter[0];
        // For example, 20 input values at a depth of 10 give 2 rows.
        step.rows = static_cast<int>(tensor(operation.inputs[0]).elementCount() / static_cast<std::size_t>(filter[1]));
        // Input-major, for a run that goes along the outputs.
        const auto& weights = tensor(operation.inputs[1]).floats;
        step.floatWeights.resize(weights.size());
        for (int n = 0; n < step.outputs; ++n) {
            for (int k = 0; k < step.depth; ++k) {
                // Transposes from [output][input] to [input][output]. For example, with 2 outputs
                // and a depth of 3, the weight for output 0 and input 1 moves from index 1 to
                // index 1·2 + 0 = 2.
                step.floatWeights[static_cast<std::size_t>(k) * step.outputs + n] =
                    weights[static_cast<std::size_t>(n) * step.depth + k];
            }
        }
        // Without a bias, a zero bias of one value per output is used, because runFullyConnected
        // copies it into the sums.
        step.floatBias = bias >= 0 ? tensor(bias).floats : std::vector<float>(static_cast<std::size_t>(filter[0]), 0.0f);
        step.floatClamp = activationLimits(operation.activation);
        steps.push_back(std::move(step));
    }

    // Applies 1 / (1 + e^−x) in single precision, dequantizing first if needed.
    void planLogistic(const Operation& operation) {
        const int in = floatsOf(operation.inputs[0]);
        setFloats(operation.outputs[0]);
        Step step;
        step.kind = StepKind::logistic;
        step.name = "LOGISTIC";
        step.input = in;
        step.output = operation.outputs[0];
        step.count = tensor(operation.outputs[0]).elementCount();
        steps.push_back(std::move(step));
    }

    /// The addition that is a convolution's only reader, when the convolution has no
    /// activation and the other addend has its shape; else none.
    const Operation* soleAddition(const Operation& convolution, const std::vector<std::vector<const Operation*>>& readBy,
                                  int& other) const {
        // Returns null unless the convolution has no activation, exactly one reader that is an
        // addition, and an output that is not a graph output.
        const int out = convolution.outputs[0];
        const auto& next = readBy[static_cast<std::size_t>(out)];
        if (convolution.activation != Activation::none || next.size() != 1 || next[0]->kind != OperationKind::add ||
            isGraphOutput(out)) {
            return nullptr;
        }
        // The addend that is not the convolution's output.
        other = next[0]->inputs[0] == out ? next[0]->inputs[1] : next[0]->inputs[0];
        // `other != out` rules out an addition of the convolution's output to itself. Both addends
        // must also have the addition's output shape.
        const bool fits = other != out && tensor(other).shape == tensor(next[0]->outputs[0]).shape &&
                          tensor(out).shape == tensor(other).shape;
        return fits ? next[0] : nullptr;
    }

    /// The convolution, with its sole addition folded in when the other addend is bytes.
    void planConvolutionAndAddition(const Operation& convolution,
                                    const std::vector<std::vector<const Operation*>>& readBy, std::vector<bool>& folded) {
        // A fold happens only when the other addend is already stored as bytes. Otherwise the
        // convolution is planned alone, and the addition is planned later as a normal step.
        int other = -1;
        const Operation* addition = soleAddition(convolution, readBy, other);
        if (addition && plan(other).storage == Storage::bytes) {
            // The addition's position in the operation list; marking it folded makes planSteps
            // skip it when the loop reaches it.
            folded[static_cast<std::size_t>(addition - graph.operations.data())] = true;
            // The loop will skip this addition, so its shapes are checked here instead.
            checkOperationShapes(graph, *addition);
            planConvolution(convolution, addition, other);
        } else {
            planConvolution(convolution, nullptr, -1);
        }
    }

    // Walks the operations in order and appends steps, so the step list is also the run order. The
    // walk can defer a convolution to its addition's position.
    void planSteps() {
        if (graph.inputs.size() != 1) throw ModelError("an 8-bit graph needs one input image");
        const int input = graph.inputs[0];
        inputShape = tensor(input).shape;
        if (inputShape.size() != 4 || inputShape[0] != 1 || tensor(input).isInteger || tensor(input).isConstant()) {
            throw ModelError("an 8-bit graph needs one input image");
        }
        // The image arrives as bytes meaning value · 255, so scale 1/255 with zero point 0.
        setBytes(input, {kInputScale, 0.0f});

        checkOperationOrder(graph);
        const auto readBy = readers();
        // Additions already absorbed into a convolution; they are only ever set for later
        // operations.
        std::vector<bool> folded(graph.operations.size(), false);
        // For each addition, at most one convolution whose planning waits until the loop reaches
        // that addition.
        std::vector<const Operation*> waiting(graph.operations.size(), nullptr);  // by addition
        for (std::size_t i = 0; i < graph.operations.size(); ++i) {
            // A folded addition already has its step inside the convolution's step.
            if (folded[i]) continue;
            const Operation& operation = graph.operations[i];
            checkOperationShapes(graph, operation);
            // Every planned output is bytes or single precision, so an integer-valued output is
            // refused.
            if (tensor(operation.outputs[0]).isInteger) refuse(operation, "writes integers");
            switch (operation.kind) {
                case OperationKind::conv2d: {
                    // A convolution whose only reader adds a computed tensor: the sum is
                    // formed before rounding, in the same pass. When the other addend is
                    // computed later (and not by a convolution already waiting there), the
                    // convolution waits for it at the addition.
                    int other = -1;
                    // The convolution waits only when the other addend has no storage yet and is
                    // not a constant. At the addition's position that addend has been computed, so
                    // the fold can go ahead.
                    if (const Operation* addition = soleAddition(operation, readBy, other);
                        addition && plan(other).storage == Storage::none && !tensor(other).isConstant()) {
                        auto& waiter = waiting[static_cast<std::size_t>(addition - graph.operations.data())];
                        // If a convolution is already waiting at this addition, the second one is
                        // planned now. Its other addend is the waiting one's output, which has no
                        // storage, so it is planned unfolded.
                        if (!waiter) {
                            waiter = &operation;
                            break;
                        }
                    }
                    // Reached when there is no waiting, or when this convolution cannot be the one
                    // that waits.
                    planConvolutionAndAddition(operation, readBy, folded);
                    break;
                }
                case OperationKind::add:
                    // The waiting convolution is planned first, because the addition reads its
                    // output either way.
                    if (const Operation* convolution = waiting[i]) {
                        planConvolutionAndAddition(*convolution, readBy, folded);
                        // If the fold happened, the convolution's step already writes the sum.
                        if (folded[i]) break;
                    }
                    planAdd(operation);
                    break;
                case OperationKind::depthwiseConv2d: planDepthwise(operation); break;
                case OperationKind::prelu: planPrelu(operation); break;
                case OperationKind::maxPool2d: planMaxPool(operation); break;
                case OperationKind::pad: planPad(operation); break;
                case OperationKind::resizeBilinear: planResize(operation); break;
                case OperationKind::concatenation: planConcatenate(operation); break;
                case OperationKind::mean: planMean(operation); break;
                case OperationKind::fullyConnected: planFullyConnected(operation); break;
                case OperationKind::logistic: planLogistic(operation); break;
                // A reshape adds no step: its output copies the source's plan and aliases its
                // bytes.
                case OperationKind::reshape: {
                    const int in = operation.inputs[0];
                    // Copying the plan carries storage and quantization, so requireBytes and later
                    // checks see the source's storage.
                    plan(operation.outputs[0]) = plan(in);
                    plan(operation.outputs[0]).aliasOf = in;
                    plan(operation.outputs[0]).placed = false;
                    break;
                }
            }
        }
        // Every graph output must have been given storage by some step or alias.
        for (int output : graph.outputs) {
            if (plan(output).storage == Storage::none) throw ModelError("output " + tensor(output).name + " is not computed");
        }
    }

    /// Gives every stored tensor its room in the arena, reusing the room of tensors no
    /// later step reads.
    void placeTensors() {
        // Counts include the dequantized copies appended during planning.
        const std::size_t count = tensors.size();
        constexpr std::size_t kForever = std::numeric_limits<std::size_t>::max();
        // The index of the last step that touches each root tensor; tensors never touched keep 0.
        std::vector<std::size_t> lastUse(count, 0);
        auto use = [&](int index, std::size_t at) {
            if (index < 0) return;
            // Uses are recorded on the root, so reading a reshape keeps its source alive.
            auto& last = lastUse[static_cast<std::size_t>(root(index))];
            last = std::max(last, at);
        };
        for (std::size_t s = 0; s < steps.size(); ++s) {
            use(steps[s].input, s);
            use(steps[s].second, s);
            for (int source : steps[s].sources) use(source, s);
            // An output with no later reader gets its own step as its last use, so it is freed
            // right after that step.
            use(steps[s].output, s);
        }
        // Graph outputs are never freed, so no later step overwrites them and output() can read
        // them after run.
        for (int output : graph.outputs) lastUse[static_cast<std::size_t>(root(output))] = kForever;

        // A range of the arena and the tensor that holds it.
        struct Block {
            std::size_t offset, bytes;
            int owner;
        };
        std::vector<Block> live;
        std::size_t arenaBytes = 0;
        // First fit: scans the live blocks in offset order and takes the first gap that is large
        // enough, else the end of the last overlapping block. Example: live blocks [0, 128) and
        // [256, 320) and a request of 128. The first block pushes the offset to 128. The second
        // starts at 256 ≥ 128 + 128, so the scan stops and the tensor gets [128, 256).
        auto place = [&](int index) {
            TensorPlan& p = plan(index);
            // Aliases live inside their root's room, and a tensor is placed once.
            if (p.placed || p.aliasOf >= 0) return;
            const std::size_t bytes = alignUp(p.bytes, kAlignment);
            std::sort(live.begin(), live.end(), [](const Block& a, const Block& b) { return a.offset < b.offset; });
            std::size_t offset = 0;
            for (const auto& block : live) {
                if (block.offset >= offset + bytes) break;
                offset = std::max(offset, block.offset + block.bytes);
            }
            p.offset = offset;
            p.placed = true;
            live.push_back({offset, bytes, index});
            arenaBytes = std::max(arenaBytes, offset + bytes);
        };
        // Frees every block whose tensor is last used at or before this step.
        auto release = [&](std::size_t step) {
            live.erase(std::remove_if(live.begin(), live.end(),
                                      [&](const Block& block) { return lastUse[static_cast<std::size_t>(block.owner)] <= step; }),
                       live.end());
        };
        // The image is placed first, at offset 0, before any step's output.
        place(graph.inputs[0]);
        for (std::size_t s = 0; s < steps.size(); ++s) {
            // Room for step s's output is taken before the release for s. Inputs whose last use is
            // s are therefore still live, and a step never writes over what it reads.
            place(root(steps[s].output));
            release(s);
        }
        // The arena is allocated once here, so offsets and the depthwise pointers stay valid for
        // the runner's lifetime.
        arena = AlignedArray<std::uint8_t>(arenaBytes + kCopyBytes);

        // Steps run one at a time, so one scratch buffer sized for the most demanding step serves
        // them all.
        std::size_t scratchBytes = 0;
        for (auto& step : steps) {
            if (step.kind == StepKind::matrix && step.unfold) {
                scratchBytes = std::max(scratchBytes, int8::convolutionScratchBytes(convolutionOf(step, nullptr)));
            } else if (step.kind == StepKind::depthwise) {
                scratchBytes = std::max(scratchBytes, int8::depthwiseScratchFloats(step.depthwise) * sizeof(float));
            } else if (step.kind == StepKind::mean) {
                scratchBytes = std::max(scratchBytes, static_cast<std::size_t>(step.channels) * sizeof(std::uint32_t));
            }
        }
        scratch = AlignedArray<std::uint8_t>(scratchBytes + kCopyBytes);
        // Depthwise arguments hold raw pointers, so they can only be filled now that the arena and
        // scratch exist.
        for (auto& step : steps) {
            if (step.kind != StepKind::depthwise) continue;
            step.depthwise.input = bytesOf(step.input);
            step.depthwise.output = bytesOf(step.output);
            step.depthwise.scratch = reinterpret_cast<float*>(scratch.data());
        }
        for (int output : graph.outputs) {
            // Sized to the element count for byte outputs, so finishOutputs and output() can use
            // them without resizing.
            dequantizedOutputs.emplace_back(plan(output).storage == Storage::bytes ? tensor(output).elementCount() : 0);
        }
    }

    // The root's offset, so a reshape and its source share the same address.
    std::uint8_t* bytesOf(int index) { return arena.data() + plan(root(index)).offset; }
    float* floatsAt(int index) { return reinterpret_cast<float*>(bytesOf(index)); }

    /// A convolution step's windows, multiplied as `product` says (as far as planned without it).
    int8::ConvolutionArguments convolutionOf(const Step& step, const int8::MatrixArguments* product) {
        // Called with a null product by placeTensors, only to size the scratch before the matrix
        // pointers are known.
        int8::ConvolutionArguments c;
        // Copies the window into the arguments' Window base.
        static_cast<Window&>(c) = step.window;
        if (product) c.matrix = *product;
        // rows and depth are set after the product is copied, so they come from the step even when
        // a product is given.
        c.matrix.rows = step.rows;
        c.matrix.depth = step.depth;
        c.padByte = step.padByte;
        c.scratch = scratch.data();
        return c;
    }

    // Fills the matrix arguments from the step and the arena. Direct steps multiply them as they
    // are; unfolded steps pass them through convolutionOf to the convolution kernel.
    void runMatrix(const Step& step) {
        int8::MatrixArguments a;
        a.input = bytesOf(step.input);
        a.rows = step.rows;
        a.depth = step.depth;
        a.weights = step.packedWeights.data();
        a.outputs = step.outputs;
        a.bias = step.bias.data();
        a.scale = step.scale.data();
        a.offset = step.offset.data();
        a.minimum = step.minimum;
        a.maximum = step.maximum;
        // A residual is present only for a convolution with a folded addition.
        a.residual = step.second >= 0 ? bytesOf(step.second) : nullptr;
        a.residualScale = step.residualScale;
        a.output = bytesOf(step.output);
        // The unfolded path returns here; the direct matrix product below runs only for 1×1 steps
        // at stride 1.
        if (step.unfold) return kernels.convolution(convolutionOf(step, &a));
        kernels.matrix(a);
    }

    // Applies byte = a · firstScale + (b · secondScale + constant), clamped to the activation
    // limits and rounded to the nearest whole number.
    void runAdd(const Step& step) {
        const std::uint8_t* a = bytesOf(step.input);
        const std::uint8_t* b = bytesOf(step.second);
        std::uint8_t* out = bytesOf(step.output);
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128 firstScale = _mm_set1_ps(step.firstScale), secondScale = _mm_set1_ps(step.secondScale);
        const __m128 constant = _mm_set1_ps(step.constant);
        const __m128 low = _mm_set1_ps(step.minimum), high = _mm_set1_ps(step.maximum);
        // Sixteen bytes per round. Both paths group the sum in the same way, so results do not
        // depend on where the vector part stops.
        for (; i + 16 <= step.count; i += 16) {
            __m128 x[4], y[4];
            widenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), x);
            widenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), y);
            for (int k = 0; k < 4; ++k) {
                x[k] = _mm_add_ps(_mm_mul_ps(x[k], firstScale), _mm_add_ps(_mm_mul_ps(y[k], secondScale), constant));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), narrowToBytes(x, low, high));
        }
#endif
        // The remaining elements, or all of them without SSE2.
        for (; i < step.count; ++i) {
            const float value = static_cast<float>(a[i]) * step.firstScale +
                                (static_cast<float>(b[i]) * step.secondScale + step.constant);
            out[i] = static_cast<std::uint8_t>(std::nearbyint(std::clamp(value, step.minimum, step.maximum)));
        }
    }

    // Passes the pre-scaled slopes and both zero points to the prelu kernel.
    void runPrelu(const Step& step) {
        int8::PreluArguments a;
        a.input = bytesOf(step.input);
        a.pixels = step.count;
        a.channels = step.channels;
        a.inputZeroPoint = step.from.zeroPoint;
        a.scale = step.firstScale;
        a.slopes = step.slopes.data();
        a.outputZeroPoint = step.constant;
        a.output = bytesOf(step.output);
        kernels.prelu(a);
    }

    // Fills the whole output with the pad byte, then copies each innermost run of input[3] bytes
    // to its shifted place. The input pointer walks the input once, in order.
    void runPad(const Step& step) {
        const std::uint8_t* input = bytesOf(step.input);
        std::uint8_t* out = bytesOf(step.output);
        const auto& in = step.inputDimensions;
        const auto& o = step.outputDimensions;
        const auto& b = step.before;
        // The fill also covers the padding after each dimension, which the copies never touch.
        std::memset(out, step.padByte, step.count);
        const auto run = static_cast<std::size_t>(in[3]);
        for (int n = 0; n < in[0]; ++n) {
            for (int y = 0; y < in[1]; ++y) {
                for (int x = 0; x < in[2]; ++x, input += run) {
                    // Example: output {1, 6, 6, 3} with padding before of {0, 1, 1, 0}. Input
                    // pixel (y 0, x 0) lands at ((0 · 6 + 1) · 6 + 1) · 3 = 21.
                    const auto at = ((static_cast<std::size_t>(n + b[0]) * o[1] + static_cast<std::size_t>(y + b[1])) * o[2] +
                                     static_cast<std::size_t>(x + b[2])) * o[3] + static_cast<std::size_t>(b[3]);
                    std::memcpy(out + at, input, run);
                }
            }
        }
    }

    // Each output pixel blends four input pixels with the precomputed rows, columns and fractions,
    // repeated for each image of the batch.
    void runResize(const Step& step) {
        const Window& w = step.window;
        const auto channels = static_cast<std::size_t>(w.channels);
        const std::size_t rowBytes = static_cast<std::size_t>(w.inputWidth) * channels;
        const std::uint8_t* input = bytesOf(step.input);
        std::uint8_t* out = bytesOf(step.output);
        // The input moves one image forward after each image, while `out` keeps advancing pixel by
        // pixel.
        for (int image = 0; image < step.rows; ++image, input += static_cast<std::size_t>(w.inputHeight) * rowBytes) {
            for (int oy = 0; oy < w.outputHeight; ++oy) {
                const std::uint8_t* top = input + static_cast<std::size_t>(step.lowY[oy]) * rowBytes;
                const std::uint8_t* bottom = input + static_cast<std::size_t>(step.highY[oy]) * rowBytes;
                const float fy = step.fractionY[oy];
                for (int ox = 0; ox < w.outputWidth; ++ox, out += channels) {
                    const std::size_t left = static_cast<std::size_t>(step.lowX[ox]) * channels;
                    const std::size_t right = static_cast<std::size_t>(step.highX[ox]) * channels;
                    const float fx = step.fractionX[ox];
                    // The four weights add up to 1, so the blend stays within the bytes' range and
                    // needs no new quantization. The clamp only guards against rounding.
                    const float w00 = (1 - fy) * (1 - fx), w01 = (1 - fy) * fx, w10 = fy * (1 - fx), w11 = fy * fx;
                    std::size_t c = 0;
#if defined(__SSE2__)
                    const std::uint8_t* corners[4] = {top + left, top + right, bottom + left, bottom + right};
                    const __m128 weights[4] = {_mm_set1_ps(w00), _mm_set1_ps(w01), _mm_set1_ps(w10), _mm_set1_ps(w11)};
                    // Sixteen channels at a time; the scalar loop below finishes any remaining
                    // channels.
                    for (; c + 16 <= channels; c += 16) {
                        __m128 sum[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
                        for (int corner = 0; corner < 4; ++corner) {
                            __m128 x[4];
                            widenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(corners[corner] + c)), x);
                            for (int k = 0; k < 4; ++k) sum[k] = _mm_add_ps(sum[k], _mm_mul_ps(weights[corner], x[k]));
                        }
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c),
                                         narrowToBytes(sum, _mm_setzero_ps(), _mm_set1_ps(255.0f)));
                    }
#endif
                    // The last channels, or all of them without SSE2.
                    for (; c < channels; ++c) {
                        const float value = w00 * top[left + c] + w01 * top[right + c] + w10 * bottom[left + c] +
                                            w11 * bottom[right + c];
                        out[c] = static_cast<std::uint8_t>(std::nearbyint(std::clamp(value, 0.0f, 255.0f)));
                    }
                }
            }
        }
    }

    // Each output slice of `total` values is built from the sources in order. Each source fills
    // `inner` values, starting after the sources before it.
    void runConcatenate(const Step& step) {
        float* out = floatsAt(step.output);
        const std::size_t outer = step.count;
        // With zero outer slices there is nothing to copy, and the divisions below would divide by
        // zero.
        if (outer == 0) return;
        const std::size_t total = tensor(step.output).elementCount() / outer;
        std::size_t offset = 0;
        for (int source : step.sources) {
            // Example: 2 outer slices and sources of 3 and 5 values per slice give a total of 8.
            // The second source's slice 1 is written at 1 · 8 + 3 = 11.
            const std::size_t inner = tensor(source).elementCount() / outer;
            // Storage and quantization come from the root, so a reshaped source is read as its
            // source was stored.
            const bool bytes = plan(root(source)).storage == Storage::bytes;
            const Quantization q = plan(root(source)).quantization;
            for (std::size_t o = 0; o < outer; ++o) {
                float* to = out + o * total + offset;
                if (bytes) {
                    const std::uint8_t* from = bytesOf(source) + o * inner;
                    for (std::size_t k = 0; k < inner; ++k) to[k] = (static_cast<float>(from[k]) - q.zeroPoint) * q.scale;
                } else {
                    std::memcpy(to, floatsAt(source) + o * inner, inner * sizeof(float));
                }
            }
            offset += inner;
        }
    }

    // For each output pixel, takes the channel-wise maximum over the part of the window that lies
    // inside the image.
    void runMaxPool(const Step& step) {
        const Window& w = step.window;
        const std::uint8_t* input = bytesOf(step.input);
        std::uint8_t* out = bytesOf(step.output);
        // The activation limits are truncated toward zero when cast to bytes.
        const auto low = static_cast<std::uint8_t>(step.minimum);
        const auto high = static_cast<std::uint8_t>(step.maximum);
        const bool clamps = low > 0 || high < 255;
        const auto channels = static_cast<std::size_t>(w.channels);
        for (int image = 0; image < step.rows; ++image) {
            const std::uint8_t* in = input + static_cast<std::size_t>(image) * w.inputHeight * w.inputWidth * channels;
            for (int oy = 0; oy < w.outputHeight; ++oy) {
                // Window taps outside the image are skipped, not padded. Example: at the top edge
                // with padTop 1, iy0 is −1, so the taps start at ky 1.
                const int iy0 = oy * w.strideHeight - w.padTop;
                const int kyBegin = std::max(0, -iy0);
                const int kyEnd = std::min(w.kernelHeight, w.inputHeight - iy0);
                for (int ox = 0; ox < w.outputWidth; ++ox, out += channels) {
                    const int ix0 = ox * w.strideWidth - w.padLeft;
                    const int kxBegin = std::max(0, -ix0);
                    const int kxEnd = std::min(w.kernelWidth, w.inputWidth - ix0);
                    bool first = true;
                    for (int ky = kyBegin; ky < kyEnd; ++ky) {
                        for (int kx = kxBegin; kx < kxEnd; ++kx) {
                            const std::uint8_t* __restrict at =
                                in + (static_cast<std::size_t>(iy0 + ky) * w.inputWidth + ix0 + kx) * channels;
                            std::uint8_t* __restrict to = out;
                            // The first tap inside the image is copied; each later tap is combined
                            // by maximum.
                            if (first) {
                                std::memcpy(to, at, channels);
                                first = false;
                                continue;
                            }
                            std::size_t c = 0;
#if defined(__SSE2__)
                            for (; c + 16 <= channels; c += 16) {
                                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + c));
                                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + c));
                                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + c), _mm_max_epu8(a, b));
                            }
#endif
                            for (; c < channels; ++c) to[c] = std::max(to[c], at[c]);
                        }
                    }
                    // A window with no tap inside the image writes byte 0.
                    if (first) std::memset(out, 0, channels);
                    // Clamping only happens when the activation narrows the byte range.
                    if (clamps) {
                        for (std::size_t c = 0; c < channels; ++c) out[c] = std::clamp(out[c], low, high);
                    }
                }
            }
        }
    }

    // Sums each channel over an image's pixels, then writes the mean as a real value: (sum /
    // pixels − zeroPoint) · scale.
    void runMean(const Step& step) {
        const std::uint8_t* input = bytesOf(step.input);
        float* out = floatsAt(step.output);
        const auto channels = static_cast<std::size_t>(step.channels);
        // The scratch was sized in placeTensors for one 32-bit sum per channel.
        std::uint32_t* __restrict sums = reinterpret_cast<std::uint32_t*>(scratch.data());
        for (int image = 0; image < step.rows; ++image) {
            std::fill(sums, sums + channels, 0u);
            for (std::size_t p = 0; p < step.count; ++p) {
                const std::uint8_t* __restrict pixel = input + p * channels;
                for (std::size_t c = 0; c < channels; ++c) sums[c] += pixel[c];
            }
            // Moves to the next image of the batch.
            input += step.count * channels;
            // For example, zero point 64, scale 4/255 and a mean byte of 96 give 32 · 4/255 ≈
            // 0.502.
            for (std::size_t c = 0; c < channels; ++c) {
                *out++ = (static_cast<float>(sums[c]) / static_cast<float>(step.count) - step.from.zeroPoint) *
                         step.from.scale;
            }
        }
    }

    // Each row is computed in the output itself: the sums start from the bias, then add each input
    // value times its row of input-major weights.
    void runFullyConnected(const Step& step) {
        const float* input = floatsAt(step.input);
        float* out = floatsAt(step.output);
        const auto outputs = static_cast<std::size_t>(step.outputs);
        for (int row = 0; row < step.rows; ++row, input += step.depth, out += outputs) {
            // Weights stored input-major: the inner loop runs along the outputs.
            float* __restrict sums = out;
            // floatBias holds one value per output, so it fills exactly one row of sums.
            std::copy(step.floatBias.begin(), step.floatBias.end(), sums);
            for (int k = 0; k < step.depth; ++k) {
                const float x = input[k];
                const float* __restrict w = step.floatWeights.data() + static_cast<std::size_t>(k) * outputs;
                for (std::size_t n = 0; n < outputs; ++n) sums[n] += x * w[n];
            }
            // Applies the activation's limits after the full sum.
            for (std::size_t n = 0; n < outputs; ++n) {
                sums[n] = std::clamp(sums[n], step.floatClamp.minimum, step.floatClamp.maximum);
            }
        }
    }

    void runLogistic(const Step& step) {
        const float* input = floatsAt(step.input);
        float* out = floatsAt(step.output);
        // Single precision throughout, on count values.
        for (std::size_t i = 0; i < step.count; ++i) out[i] = 1.0f / (1.0f + std::exp(-input[i]));
    }

    // The destination is a parameter, so the caller chooses where the real values go.
    void runDequantize(const Step& step, float* out) {
        const std::uint8_t* input = bytesOf(step.input);
        for (std::size_t i = 0; i < step.count; ++i) {
            out[i] = (static_cast<float>(input[i]) - step.from.zeroPoint) * step.from.scale;
        }
    }

    // Dispatches on the step kind; depthwise steps pass their prepared arguments straight to the
    // kernel.
    void runStep(const Step& step) {
        switch (step.kind) {
            case StepKind::matrix: runMatrix(step); break;
            case StepKind::depthwise: kernels.depthwise(step.depthwise); break;
            case StepKind::add: runAdd(step); break;
            case StepKind::prelu: runPrelu(step); break;
            case StepKind::maxPool: runMaxPool(step); break;
            case StepKind::pad: runPad(step); break;
            case StepKind::resize: runResize(step); break;
            case StepKind::concatenate: runConcatenate(step); break;
            case StepKind::mean: runMean(step); break;
            case StepKind::fullyConnected: runFullyConnected(step); break;
            case StepKind::logistic: runLogistic(step); break;
            case StepKind::dequantize: runDequantize(step, floatsAt(step.output)); break;
        }
    }

    // Only byte outputs need this. Single-precision outputs are read from the arena, where
    // kForever keeps them untouched.
    void finishOutputs() {
        for (std::size_t i = 0; i < graph.outputs.size(); ++i) {
            const int output = graph.outputs[i];
            if (plan(output).storage != Storage::bytes) continue;
            const Quantization q = plan(root(output)).quantization;
            const std::uint8_t* input = bytesOf(output);
            auto& values = dequantizedOutputs[i];
            for (std::size_t k = 0; k < values.size(); ++k) {
                values[k] = (static_cast<float>(input[k]) - q.zeroPoint) * q.scale;
            }
        }
    }
};

// The kernels must outlive the runner, since only a reference to them is kept.
Int8GraphRunner::Int8GraphRunner(const Graph& graph, const ActivationRanges& ranges, const int8::Kernels& kernels)
    : implementation_(std::make_unique<Implementation>(graph, kernels)) {
    auto& self = *implementation_;
    self.ranges = &ranges;
    self.planSteps();
    // The ranges are needed only while planning; clearing the pointer means later code cannot read
    // them.
    self.ranges = nullptr;
    self.placeTensors();
    // The steps hold their own copies of the weights.
    for (auto& t : self.graph.tensors) {
        // Swapping with an empty vector frees the memory, where clear would keep it. After this,
        // the graph copy holds no weight data.
        std::vector<float>().swap(t.floats);
        std::vector<std::int32_t>().swap(t.integers);
    }
}

Int8GraphRunner::~Int8GraphRunner() = default;

// The bytes of the input image inside the arena, to be written as value · 255 before each run.
std::span<std::uint8_t> Int8GraphRunner::input() {
    auto& self = *implementation_;
    const int index = self.graph.inputs[0];
    return {self.bytesOf(index), self.tensor(index).elementCount()};
}

const std::vector<int>& Int8GraphRunner::inputShape() const { return implementation_->inputShape; }

std::size_t Int8GraphRunner::outputCount() const { return implementation_->graph.outputs.size(); }

// Byte outputs come from the dequantized copies, and single-precision outputs point into the
// arena. Either way, the values change on the next run.
std::span<const float> Int8GraphRunner::output(std::size_t index) const {
    auto& self = *implementation_;
    const int output = self.graph.outputs.at(index);
    if (self.plan(output).storage == Storage::bytes) return self.dequantizedOutputs[index];
    return {self.floatsAt(output), self.tensor(output).elementCount()};
}

// Runs every step in planned order, then dequantizes the byte outputs.
void Int8GraphRunner::run() {
    for (const auto& step : implementation_->steps) implementation_->runStep(step);
    implementation_->finishOutputs();
}

// Runs the whole graph `runs` times, timing each step on its own.
std::vector<Int8GraphRunner::StepTime> Int8GraphRunner::timeSteps(int runs) {
    auto& self = *implementation_;
    std::vector<std::vector<double>> times(self.steps.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t s = 0; s < self.steps.size(); ++s) {
            const auto start = std::chrono::steady_clock::now();
            self.runStep(self.steps[s]);
            times[s].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        // Fills the outputs after each run, as run() does.
        self.finishOutputs();
    }
    std::vector<StepTime> result;
    for (std::size_t s = 0; s < self.steps.size(); ++s) {
        auto& t = times[s];
        std::sort(t.begin(), t.end());
        // The median of the sorted times; with an even count it takes the upper of the two middle
        // values, and zero runs give 0.
        result.push_back({self.steps[s].name, t.empty() ? 0.0 : t[t.size() / 2]});
    }
    return result;
}

}  // namespace vanto::nn
