#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vanto::nn {

/// A model that cannot be read or run (missing, truncated, corrupt, unsupported).
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Activation { none, relu, reluMinus1To1, relu6 };

enum class OperationKind {
    conv2d,
    depthwiseConv2d,
    add,
    maxPool2d,
    mean,
    fullyConnected,
    logistic,
    prelu,
    pad,
    reshape,
    resizeBilinear,
    concatenation,
};

std::string_view toString(OperationKind kind);

/// One value of the graph. Constants carry their data (weights as float, shapes
/// and paddings as int32); the others are computed.
struct Tensor {
    std::string name;
    std::vector<int> shape;
    bool isInteger = false;
    std::vector<float> floats;
    std::vector<std::int32_t> integers;

    bool isConstant() const { return !floats.empty() || !integers.empty(); }
    std::size_t elementCount() const;
};

/// One operation. Filters are laid out [outputs, height, width, inputs] for
/// convolutions, [1, height, width, channels] for depthwise convolutions and
/// [outputs, inputs] for fully connected layers; all images are NHWC.
struct Operation {
    OperationKind kind = OperationKind::add;
    std::vector<int> inputs;
    std::vector<int> outputs;
    Activation activation = Activation::none;
    bool samePadding = false;  ///< TensorFlow's SAME (extra row/column at the end), else VALID
    int strideHeight = 1;
    int strideWidth = 1;
    int dilationHeight = 1;
    int dilationWidth = 1;
    int filterHeight = 1;  ///< pooling window
    int filterWidth = 1;
    int depthMultiplier = 1;
    int axis = 0;  ///< concatenation
    bool keepDimensions = false;  ///< mean
    bool alignCorners = false;    ///< resize
    bool halfPixelCenters = false;
};

struct Graph {
    std::vector<Tensor> tensors;
    std::vector<Operation> operations;
    std::vector<int> inputs;
    std::vector<int> outputs;
};

/// Checks that each operation reads only the model's inputs, constants and what earlier
/// operations computed, and computes a tensor nothing computed before (ModelError).
void checkOperationOrder(const Graph& graph);

/// Checks that the shapes of an operation agree with each other, so that a damaged
/// model is refused (ModelError) rather than read out of bounds while it runs.
void checkOperationShapes(const Graph& graph, const Operation& operation);

/// The axis a concatenation joins along, counted from the front.
int concatenationAxis(const Graph& graph, const Operation& operation);

/// The values a fused activation lets through (±infinity where it does not clamp).
struct ValueLimits {
    float minimum;
    float maximum;
};
ValueLimits activationLimits(Activation activation);

/// TensorFlow's SAME padding along one axis: the rows or columns added {before, after}
/// the data, the odd extra one after. Only for shapes checkOperationShapes accepted.
std::pair<int, int> samePadding(int input, int output, int stride, int kernel, int dilation = 1);

/// Reads a TFLite flatbuffer with float32 (or float16 behind DEQUANTIZE) weights.
/// Every offset and size is checked; a bad model throws ModelError.
Graph readTfliteModel(std::span<const std::uint8_t> bytes);
Graph loadTfliteModel(const std::filesystem::path& path);

}  // namespace vanto::nn
