// What both runtimes need to know about a graph before they plan it: that its
// operations come in an order they can run in, that their shapes agree, and the
// geometry and limits their options stand for.
#include <algorithm>
#include <limits>
#include <string>

#include "Vision/Runtime/Graph.h"

namespace vanto::nn {
namespace {

/// The widest window (kernel with its dilation) a convolution or pooling may span; the shipped
/// models' widest is 5.
constexpr std::int64_t kMaximumWindow = 4096;

/// The extent of a kernel with its dilation.
std::int64_t effectiveKernel(int kernel, int dilation) {
    // 64-bit arithmetic keeps large kernels or dilations from overflowing; a 3-wide kernel with
    // dilation 2 spans 5.
    return (static_cast<std::int64_t>(kernel) - 1) * dilation + 1;
}

}  // namespace

// The range an operation's fused activation clamps its output to; none leaves it unbounded.
ValueLimits activationLimits(Activation activation) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    switch (activation) {
        case Activation::none: return {-kInfinity, kInfinity};
        case Activation::relu: return {0.0f, kInfinity};
        case Activation::reluMinus1To1: return {-1.0f, 1.0f};
        case Activation::relu6: return {0.0f, 6.0f};
    }
    // Reached only for a value outside the listed activations, which is then treated as unbounded.
    return {-kInfinity, kInfinity};
}

// Total padding is what the output needs beyond the input, never negative, and an odd total puts
// the extra pixel after: input 192, output 96, stride 2, kernel 3 gives 95·2 + 3 − 192 = 1, so {0,
// 1}.
std::pair<int, int> samePadding(int input, int output, int stride, int kernel, int dilation) {
    const std::int64_t total = std::max<std::int64_t>(
        (static_cast<std::int64_t>(output) - 1) * stride + effectiveKernel(kernel, dilation) - input, 0);
    return {static_cast<int>(total / 2), static_cast<int>(total - total / 2)};
}

// Walks the operations in stored order, marking graph inputs and constants as ready first; each
// operation may read only ready tensors, and its output becomes ready. Throws ModelError on a read
// before any write or a second write of one tensor.
void checkOperationOrder(const Graph& graph) {
    auto name = [&](int index) -> const std::string& { return graph.tensors[static_cast<std::size_t>(index)].name; };
    std::vector<bool> available(graph.tensors.size(), false);
    for (int index : graph.inputs) available[static_cast<std::size_t>(index)] = true;
    for (std::size_t index = 0; index < graph.tensors.size(); ++index) {
        if (graph.tensors[index].isConstant()) available[index] = true;
    }
    for (const auto& operation : graph.operations) {
        for (int input : operation.inputs) {
            // A negative input index stands for an absent optional input and is not checked.
            if (input >= 0 && !available[static_cast<std::size_t>(input)]) {
                throw ModelError(std::string(toString(operation.kind)) + " reads " + name(input) +
                                 " before anything computes it");
            }
        }
        const auto output = static_cast<std::size_t>(operation.outputs[0]);
        if (available[output]) throw ModelError("tensor " + name(operation.outputs[0]) + " is computed twice");
        available[output] = true;
    }
}

// A negative axis counts back from the output's rank: −1 on a 4-dimensional output is 3.
int concatenationAxis(const Graph& graph, const Operation& operation) {
    const auto rank = static_cast<int>(graph.tensors[static_cast<std::size_t>(operation.outputs[0])].shape.size());
    return operation.axis < 0 ? operation.axis + rank : operation.axis;
}

// Checks one operation's shapes against what its kind computes and throws ModelError prefixed with
// the kind's name on the first mismatch.
void checkOperationShapes(const Graph& graph, const Operation& operation) {
    auto tensor = [&](int index) -> const Tensor& { return graph.tensors[static_cast<std::size_t>(index)]; };
    const std::string what(toString(operation.kind));
    auto fail = [&](const char* why) { throw ModelError(what + ": " + why); };
    const auto& input = tensor(operation.inputs[0]).shape;
    const auto& output = tensor(operation.outputs[0]).shape;
    if (tensor(operation.outputs[0]).isConstant()) fail("writes a constant");
    // The output size along one axis; 0 when a window without padding does not fit the input.
    auto spatial = [&](int in, int kernel, int stride, int dilation) -> std::int64_t {
        const std::int64_t effective = effectiveKernel(kernel, dilation);
        if (effective > kMaximumWindow) fail("window too wide");
        if (operation.samePadding) return (static_cast<std::int64_t>(in) + stride - 1) / stride;
        return in < effective ? 0 : (in - effective) / stride + 1;
    };
    // The bias is an optional third input and, when present, needs one value per output channel.
    auto checkBias = [&](int channels) {
        if (operation.inputs.size() > 2 && operation.inputs[2] >= 0 &&
            tensor(operation.inputs[2]).elementCount() != static_cast<std::size_t>(channels)) {
            fail("bias does not match the output channels");
        }
    };
    switch (operation.kind) {
        case OperationKind::conv2d:
        case OperationKind::depthwiseConv2d:
        case OperationKind::maxPool2d: {
            if (input.size() != 4 || output.size() != 4 || input[0] != output[0]) fail("needs NHWC images");
            int kernelHeight = operation.filterHeight, kernelWidth = operation.filterWidth;
            int dilationHeight = 1, dilationWidth = 1;
            if (operation.kind != OperationKind::maxPool2d) {
                const auto& filter = tensor(operation.inputs[1]).shape;
                if (filter.size() != 4) fail("needs a 4-dimensional filter");
                // A conv2d filter is laid out as output channels, height, width, input channels; a
                // depthwise filter has 1 first and output channels last.
                kernelHeight = filter[1];
                kernelWidth = filter[2];
                dilationHeight = operation.dilationHeight;
                dilationWidth = operation.dilationWidth;
                if (operation.kind == OperationKind::conv2d) {
                    if (filter[3] != input[3] || filter[0] != output[3]) fail("filter does not match the channels");
                } else if (filter[0] != 1 || filter[3] != output[3] ||
                           static_cast<std::int64_t>(input[3]) * operation.depthMultiplier != output[3]) {
                    fail("filter does not match the channels");
                }
                checkBias(output[3]);
            } else if (input[3] != output[3]) {
                fail("changes the channels");
            }
            // Both spatial sizes must match what the window and stride produce, and must be at
            // least 1, which rejects a window that does not fit.
            if (output[1] != spatial(input[1], kernelHeight, operation.strideHeight, dilationHeight) ||
                output[2] != spatial(input[2], kernelWidth, operation.strideWidth, dilationWidth) || output[1] < 1 ||
                output[2] < 1) {
                fail("output size does not follow from the input");
            }
            break;
        }
        case OperationKind::add: {
            const auto& other = tensor(operation.inputs[1]).shape;
            const std::size_t rank = std::max(input.size(), other.size());
            if (output.size() != rank) fail("output rank does not match");
            for (std::size_t d = 0; d < rank; ++d) {
                // Shapes are aligned at their last axis and missing leading axes count as 1, so
                // [1, 24, 24, 32] plus [32] must give [1, 24, 24, 32].
                const int a = d < rank - input.size() ? 1 : input[d - (rank - input.size())];
                const int b = d < rank - other.size() ? 1 : other[d - (rank - other.size())];
                if ((a != b && a != 1 && b != 1) || output[d] != std::max(a, b)) fail("shapes do not broadcast");
            }
            break;
        }
        case OperationKind::fullyConnected: {
            const auto& filter = tensor(operation.inputs[1]).shape;
            if (filter.size() != 2) fail("needs a 2-dimensional filter");
            // The filter is output count by input count; the input, whatever its shape, is read as
            // rows of filter[1] values, so 1152 values over a 576-wide filter make a batch of 2.
            const auto inputs = static_cast<std::size_t>(filter[1]);
            const std::size_t batch = tensor(operation.inputs[0]).elementCount() / inputs;
            if (tensor(operation.inputs[0]).elementCount() % inputs != 0 || output.size() != 2 ||
                static_cast<std::size_t>(output[0]) != batch || output[1] != filter[0]) {
                fail("shapes do not match the filter");
            }
            checkBias(filter[0]);
            break;
        }
        case OperationKind::logistic:
            if (input != output) fail("changes the shape");
            break;
        case OperationKind::prelu: {
            if (input != output) fail("changes the shape");
            const Tensor& slope = tensor(operation.inputs[1]);
            // PReLU needs a floating-point constant slope per channel of the last axis.
            if (input.empty() || slope.isInteger || slope.floats.size() != slope.elementCount() ||
                slope.elementCount() != static_cast<std::size_t>(input.back())) {
                fail("needs one constant slope per channel");
            }
            break;
        }
        case OperationKind::resizeBilinear:
            if (input.size() != 4 || output.size() != 4 || input[0] != output[0] || input[3] != output[3]) {
                fail("needs NHWC images of the same channels");
            }
            break;
        case OperationKind::mean: {
            // Only the spatial mean of an NHWC image (global average pooling) occurs in our models.
            const auto& axes = tensor(operation.inputs[1]).integers;
            // Axes 1 and 2 are accepted in either order.
            if (input.size() != 4 || axes.size() != 2 || std::min(axes[0], axes[1]) != 1 ||
                std::max(axes[0], axes[1]) != 2) {
                fail("is supported over height and width only");
            }
            // One mean is expected for each batch entry and channel.
            if (tensor(operation.outputs[0]).elementCount() != static_cast<std::size_t>(input[0]) * input[3]) {
                fail("output has the wrong size");
            }
            break;
        }
        case OperationKind::pad: {
            const Tensor& paddings = tensor(operation.inputs[1]);
            // Paddings hold a before and after count for every input dimension, and the output
            // keeps the input's rank.
            if (!paddings.isInteger || paddings.integers.size() != input.size() * 2 || output.size() != input.size()) {
                fail("needs constant paddings for every dimension");
            }
            for (std::size_t d = 0; d < input.size(); ++d) {
                const std::int64_t before = paddings.integers[2 * d];
                const std::int64_t after = paddings.integers[2 * d + 1];
                // Each dimension grows by exactly its two paddings, and a negative padding is
                // refused.
                if (before < 0 || after < 0 || input[d] + before + after != output[d]) {
                    fail("paddings do not match the shapes");
                }
            }
            break;
        }
        case OperationKind::concatenation: {
            const auto rank = static_cast<int>(output.size());
            const int axis = concatenationAxis(graph, operation);
            if (axis < 0 || axis >= rank) fail("axis out of range");
            std::int64_t total = 0;
            for (int index : operation.inputs) {
                const auto& shape = tensor(index).shape;
                // Every input must share the output's rank and hold floats.
                if (static_cast<int>(shape.size()) != rank || tensor(index).isInteger) fail("of different ranks");
                for (int d = 0; d < rank; ++d) {
                    if (d != axis && shape[d] != output[d]) fail("of mismatched shapes");
                }
                // All sizes along the axis must sum to the output's size there; every other axis
                // must match exactly.
                total += shape[axis];
            }
            if (total != output[axis]) fail("output has the wrong size");
            // A fused activation on a concatenation is refused.
            if (operation.activation != Activation::none) fail("with an activation");
            break;
        }
        case OperationKind::reshape:
            // A reshape is checked only for keeping its element count; the new shape itself is
            // taken as given.
            if (tensor(operation.inputs[0]).elementCount() != tensor(operation.outputs[0]).elementCount()) {
                fail("changes the number of elements");
            }
            break;
    }
}

}  // namespace vanto::nn
