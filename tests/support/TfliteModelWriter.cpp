/*
 * Turns an nn::Graph into TFLite flatbuffer bytes and builds the small seed graphs that tests
 * start from. A one-use Writer walks the graph's tensors and stores each constant in its own
 * buffer; with half precision, a float constant is stored as a float16 twin that a DEQUANTIZE
 * operator expands. It then emits the operators, the subgraph, the operator codes without repeats,
 * and the model table. Every vector or string is created before the table that points to it is
 * started, because a flatbuffer builder holds only one open table. SeedBuilder adds convolution,
 * stem and reshape helpers to GraphBuilder, and palmLike, landmarkLike and everyOption use them to
 * chain tiny graphs whose shapes follow through each operation.
 */
#include "support/TfliteModelWriter.h"

#include <cstring>
#include <optional>

#include <flatbuffers/flatbuffers.h>

#include "support/GraphBuilder.h"

namespace vanto::testing {
namespace {

using flatbuffers::FlatBufferBuilder;
using flatbuffers::Offset;
using flatbuffers::Table;
using nn::Activation;
using nn::Graph;
using nn::Operation;
using nn::OperationKind;

// Field numbers and codes of the TFLite schema, as the reader knows them.
flatbuffers::voffset_t slot(int fieldNumber) { return static_cast<flatbuffers::voffset_t>(4 + 2 * fieldNumber); }

// Written as the tensor's 8-bit type field; kFloat32 equals the field default, so it is left out
// of the file.
enum TensorType : std::int8_t { kFloat32 = 0, kFloat16 = 1, kInt32 = 2 };
constexpr int kDequantizeCode = 6;
constexpr int kSchemaVersion = 3;

// Pairs the builtin operator code with the union tag of its options table; a tag of 0 means the
// operator gets no options table.
struct OperatorCode {
    int builtin;
    int optionsType;  ///< the BuiltinOptions union member the shipped models use
};

// Every OperationKind has a case, so the final return is reached only for a value outside the
// enum.
OperatorCode codeOf(OperationKind kind) {
    switch (kind) {
        case OperationKind::add: return {0, 11};
        case OperationKind::concatenation: return {2, 10};
        case OperationKind::conv2d: return {3, 1};
        case OperationKind::depthwiseConv2d: return {4, 2};
        case OperationKind::fullyConnected: return {9, 8};
        case OperationKind::logistic: return {14, 0};
        case OperationKind::maxPool2d: return {17, 5};
        case OperationKind::reshape: return {22, 0};
        case OperationKind::resizeBilinear: return {23, 15};
        case OperationKind::pad: return {34, 22};
        case OperationKind::mean: return {40, 27};
        case OperationKind::prelu: return {54, 0};
    }
    return {0, 0};
}

// Maps the graph's fused activation to the schema's 8-bit code that the options tables of
// convolution, pooling, add, concatenation and fully connected carry.
std::int8_t activationCode(Activation activation) {
    switch (activation) {
        case Activation::none: return 0;
        case Activation::relu: return 1;
        case Activation::reluMinus1To1: return 2;
        case Activation::relu6: return 3;
    }
    return 0;
}

// Rebiases the float's 8-bit exponent to the 5-bit half exponent and keeps the top 10 mantissa
// bits. For 1.0f (bits 0x3f800000) the exponent goes from 127 to 15 and the mantissa is 0, which
// gives 0x3C00; values too small for a normal half come back as a signed zero.
std::uint16_t toHalf(float value) {
    // Weights here are small and normal: round the float's mantissa to 10 bits.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
    const int exponent = static_cast<int>((bits >> 23) & 0xff) - 127 + 15;
    if (value == 0.0f || exponent <= 0) return sign;
    // Rounded to nearest; a mantissa that rounds up to 2 carries into the exponent.
    const std::uint32_t mantissa = ((bits & 0x7fffff) + 0x1000) >> 13;
    return static_cast<std::uint16_t>(sign | ((static_cast<std::uint32_t>(exponent) << 10) + mantissa));
}

// Its state builds up across one write, which is why writeTfliteModel makes a new Writer for each
// call.
class Writer {
public:
    // The order is tensors, operators, subgraph, codes, then the model. Each table's children must
    // already exist in the builder before StartTable.
    std::vector<std::uint8_t> write(const Graph& graph, bool halfPrecisionWeights) {
        // Tensors that refer to buffer 0 have no data: they are computed at run time or are graph
        // inputs.
        buffers_.push_back(emptyBuffer());  // buffer 0: by convention nothing
        std::vector<Offset<Table>> tensors;
        std::vector<Offset<Table>> operators;
        for (std::size_t index = 0; index < graph.tensors.size(); ++index) {
            const nn::Tensor& tensor = graph.tensors[index];
            if (halfPrecisionWeights && !tensor.floats.empty()) {
                // The constant becomes a computed tensor fed by DEQUANTIZE from a float16 twin.
                std::vector<std::uint16_t> half;
                for (float value : tensor.floats) half.push_back(toHalf(value));
                // Twins go after all graph tensors, so the n-th twin gets index
                // graph.tensors.size() + n. For a graph of 30 tensors, the first twin is tensor
                // 30.
                const auto twin = static_cast<int>(graph.tensors.size() + dequantized_.size());
                dequantized_.push_back({twin, static_cast<int>(index)});
                halfTensors_.push_back(
                    tensorTable(tensor.name + "_fp16", tensor.shape, kFloat16, dataBuffer(half.data(), half.size() * 2)));
                // Buffer 0: the constant becomes the DEQUANTIZE output and is no longer stored
                // data.
                tensors.push_back(tensorTable(tensor.name, tensor.shape, kFloat32, 0));
            } else if (!tensor.floats.empty()) {
                tensors.push_back(tensorTable(tensor.name, tensor.shape, kFloat32,
                                              dataBuffer(tensor.floats.data(), tensor.floats.size() * 4)));
            } else if (tensor.isInteger) {
                tensors.push_back(tensorTable(tensor.name, tensor.shape, kInt32,
                                              dataBuffer(tensor.integers.data(), tensor.integers.size() * 4)));
            } else {
                tensors.push_back(tensorTable(tensor.name, tensor.shape, kFloat32, 0));
            }
        }
        // Appending the twins here makes their positions match the indices given out at 227.
        tensors.insert(tensors.end(), halfTensors_.begin(), halfTensors_.end());
        // DEQUANTIZE operators come first, so each constant is filled before any graph operation
        // reads it.
        for (auto [from, to] : dequantized_) {
            operators.push_back(operatorTable(codeIndex(kDequantizeCode), {from}, {to}, 0, std::nullopt));
        }
        for (const Operation& operation : graph.operations) operators.push_back(operatorFor(operation));

        const auto tensorVector = builder_.CreateVector(tensors);
        const auto inputs = builder_.CreateVector(graph.inputs);
        const auto outputs = builder_.CreateVector(graph.outputs);
        const auto operatorVector = builder_.CreateVector(operators);
        const auto name = builder_.CreateString("main");
        // Subgraph fields 0 to 4: tensors, inputs, outputs, operators, name.
        const auto subgraphTableStart = builder_.StartTable();
        builder_.AddOffset(slot(0), tensorVector);
        builder_.AddOffset(slot(1), inputs);
        builder_.AddOffset(slot(2), outputs);
        builder_.AddOffset(slot(3), operatorVector);
        builder_.AddOffset(slot(4), name);
        const Offset<Table> subgraph(builder_.EndTable(subgraphTableStart));

        std::vector<Offset<Table>> codes;
        // Each used builtin is written twice, as the 8-bit field 0 and the 32-bit field 3. Field 2
        // is the operator version: 2 for DEQUANTIZE and 1 otherwise, and 1 equals the default, so
        // it is omitted.
        for (int builtin : codes_) {
            const auto start = builder_.StartTable();
            builder_.AddElement<std::int8_t>(slot(0), static_cast<std::int8_t>(builtin), 0);
            builder_.AddElement<std::int32_t>(slot(2), builtin == kDequantizeCode ? 2 : 1, 1);
            builder_.AddElement<std::int32_t>(slot(3), builtin, 0);
            codes.push_back(Offset<Table>(builder_.EndTable(start)));
        }
        // Built after every operator, so codes_ already holds each code that codeIndex handed out.
        const auto codeVector = builder_.CreateVector(codes);
        const auto subgraphs = builder_.CreateVector(std::vector<Offset<Table>>{subgraph});
        const auto bufferVector = builder_.CreateVector(buffers_);
        const auto description = builder_.CreateString("Vanto test model");
        const auto modelStart = builder_.StartTable();
        builder_.AddElement<std::uint32_t>(slot(0), kSchemaVersion, 0);
        builder_.AddOffset(slot(1), codeVector);
        builder_.AddOffset(slot(2), subgraphs);
        builder_.AddOffset(slot(3), description);
        builder_.AddOffset(slot(4), bufferVector);
        // Stamps the four-byte file identifier into the header and finishes the root table.
        builder_.Finish(Offset<Table>(builder_.EndTable(modelStart)), "TFL3");
        // Copies the bytes out, because they belong to builder_ and die with the Writer.
        return {builder_.GetBufferPointer(), builder_.GetBufferPointer() + builder_.GetSize()};
    }

private:
    Offset<Table> emptyBuffer() {
        const auto start = builder_.StartTable();
        return Offset<Table>(builder_.EndTable(start));
    }

    // Adds a buffer table whose field 0 holds the raw bytes, aligned to 16, and returns its index
    // in buffers_; buffer 0 is already taken at this point, so data buffers start at 1.
    std::uint32_t dataBuffer(const void* data, std::size_t size) {
        builder_.ForceVectorAlignment(size, 1, 16);
        const auto bytes = builder_.CreateVector(static_cast<const std::uint8_t*>(data), size);
        const auto start = builder_.StartTable();
        builder_.AddOffset(slot(0), bytes);
        buffers_.push_back(Offset<Table>(builder_.EndTable(start)));
        return static_cast<std::uint32_t>(buffers_.size() - 1);
    }

    // Builds shape and name before opening the table. A buffer of 0 and a type of kFloat32 are
    // defaults and are left out of the file.
    Offset<Table> tensorTable(const std::string& name, const std::vector<int>& shape, std::int8_t type,
                              std::uint32_t buffer) {
        const auto shapeVector = builder_.CreateVector(shape);
        const auto nameString = builder_.CreateString(name);
        const auto start = builder_.StartTable();
        builder_.AddOffset(slot(0), shapeVector);
        builder_.AddElement<std::int8_t>(slot(1), type, 0);
        builder_.AddElement<std::uint32_t>(slot(2), buffer, 0);
        builder_.AddOffset(slot(3), nameString);
        return Offset<Table>(builder_.EndTable(start));
    }

    // Linear search keeps one code per builtin, indexed in the order of first use. When DEQUANTIZE
    // is present it is asked for first and so gets index 0.
    std::uint32_t codeIndex(int builtin) {
        for (std::size_t i = 0; i < codes_.size(); ++i) {
            if (codes_[i] == builtin) return static_cast<std::uint32_t>(i);
        }
        codes_.push_back(builtin);
        return static_cast<std::uint32_t>(codes_.size() - 1);
    }

    // An optionsType of 0 together with no options leaves the operator without an options union.
    Offset<Table> operatorTable(std::uint32_t code, const std::vector<int>& inputs, const std::vector<int>& outputs,
                                int optionsType, std::optional<Offset<Table>> options) {
        const auto inputVector = builder_.CreateVector(inputs);
        const auto outputVector = builder_.CreateVector(outputs);
        const auto start = builder_.StartTable();
        builder_.AddElement<std::uint32_t>(slot(0), code, 0);
        builder_.AddOffset(slot(1), inputVector);
        builder_.AddOffset(slot(2), outputVector);
        builder_.AddElement<std::uint8_t>(slot(3), static_cast<std::uint8_t>(optionsType), 0);
        if (options) builder_.AddOffset(slot(4), *options);
        return Offset<Table>(builder_.EndTable(start));
    }

    /// The options table of an operation; none for those without options.
    std::optional<Offset<Table>> optionsFor(const Operation& operation) {
        // Computed before the early return so that the window lambda can capture them; same
        // padding is code 0, valid padding is code 1.
        const std::int8_t padding = operation.samePadding ? 0 : 1;
        const std::int8_t activation = activationCode(operation.activation);
        // Kinds whose OperatorCode tag is 0 (logistic, prelu, reshape) return here and never open
        // a table.
        if (codeOf(operation.kind).optionsType == 0) return std::nullopt;
        const auto start = builder_.StartTable();
        // Convolutions and pooling begin alike: padding, then the strides across and down.
        auto window = [&] {
            builder_.AddElement<std::int8_t>(slot(0), padding, 0);
            builder_.AddElement<std::int32_t>(slot(1), operation.strideWidth, 0);
            builder_.AddElement<std::int32_t>(slot(2), operation.strideHeight, 0);
        };
        switch (operation.kind) {
            case OperationKind::conv2d:
                window();
                builder_.AddElement<std::int8_t>(slot(3), activation, 0);
                // A dilation of 1 equals the field default, so only non-default dilations reach
                // the file.
                builder_.AddElement<std::int32_t>(slot(4), operation.dilationWidth, 1);
                builder_.AddElement<std::int32_t>(slot(5), operation.dilationHeight, 1);
                break;
            case OperationKind::depthwiseConv2d:
                window();
                builder_.AddElement<std::int32_t>(slot(3), operation.depthMultiplier, 0);
                builder_.AddElement<std::int8_t>(slot(4), activation, 0);
                builder_.AddElement<std::int32_t>(slot(5), operation.dilationWidth, 1);
                builder_.AddElement<std::int32_t>(slot(6), operation.dilationHeight, 1);
                break;
            case OperationKind::maxPool2d:
                window();
                builder_.AddElement<std::int32_t>(slot(3), operation.filterWidth, 0);
                builder_.AddElement<std::int32_t>(slot(4), operation.filterHeight, 0);
                builder_.AddElement<std::int8_t>(slot(5), activation, 0);
                break;
            case OperationKind::add: builder_.AddElement<std::int8_t>(slot(0), activation, 0); break;
            case OperationKind::concatenation:
                builder_.AddElement<std::int32_t>(slot(0), operation.axis, 0);
                builder_.AddElement<std::int8_t>(slot(1), activation, 0);
                break;
            case OperationKind::fullyConnected:
                builder_.AddElement<std::int8_t>(slot(0), activation, 0);
                builder_.AddElement<std::uint8_t>(slot(2), operation.keepDimensions ? 1 : 0, 0);
                break;
            case OperationKind::mean: builder_.AddElement<std::uint8_t>(slot(0), operation.keepDimensions ? 1 : 0, 0); break;
            case OperationKind::resizeBilinear:
                builder_.AddElement<std::uint8_t>(slot(2), operation.alignCorners ? 1 : 0, 0);
                builder_.AddElement<std::uint8_t>(slot(3), operation.halfPixelCenters ? 1 : 0, 0);
                break;
            // Pad has a non-zero tag, so it still ends with a table, just one with no fields.
            case OperationKind::pad: break;  // an empty options table, as in the shipped models
            case OperationKind::logistic:
            case OperationKind::prelu:
            case OperationKind::reshape: break;  // no options table
        }
        return Offset<Table>(builder_.EndTable(start));
    }

    // The code is registered before optionsFor runs. The tag is written only when an options table
    // exists, so the tag and the table always agree.
    Offset<Table> operatorFor(const Operation& operation) {
        const OperatorCode code = codeOf(operation.kind);
        const std::uint32_t index = codeIndex(code.builtin);
        auto options = optionsFor(operation);
        return operatorTable(index, operation.inputs, operation.outputs, options ? code.optionsType : 0, options);
    }

    // Starts at 4096 bytes and grows as needed.
    FlatBufferBuilder builder_{4096};
    std::vector<Offset<Table>> buffers_;
    std::vector<Offset<Table>> halfTensors_;
    // Pairs of (twin index, constant index); each becomes one DEQUANTIZE with the twin as input
    // and the constant as output.
    std::vector<std::pair<int, int>> dequantized_;  // float16 twin → constant
    std::vector<int> codes_;
};

/// Convolutions and fully connected layers take their weights and biases as new constants.
struct SeedBuilder : GraphBuilder {
    // Adds two constants: a filter with shape `filter` and a bias of `channels` values. For {4, 3,
    // 3, 3} the filter has 4 output channels, a 3 × 3 window and 3 input channels.
    Operation& convolution(OperationKind kind, int input, std::vector<int> filter, int channels, int output) {
        return add(kind, {input, constant(std::move(filter)), constant({channels})}, output);
    }
    /// Both models begin alike: a 3 × 3 convolution with stride 2 from the [1, 8, 8, 3] picture.
    int stem(int picture, Activation activation) {
        // Same padding with stride 2 halves 8 × 8 to 4 × 4, and the filter gives 4 channels.
        const int output = value({1, 4, 4, 4});
        auto& operation = convolution(OperationKind::conv2d, picture, {4, 3, 3, 3}, 4, output);
        operation.samePadding = true;
        operation.strideHeight = operation.strideWidth = 2;
        operation.activation = activation;
        return output;
    }
    /// A reshape to `shape`, given as a constant as the converter writes it.
    int reshaped(int input, std::vector<int> shape) {
        const int output = value(shape);
        // The shape is passed as a 1-D integer tensor of length rank. {1, 4, 3} becomes a tensor
        // of shape [3] holding 1, 4, 3.
        add(OperationKind::reshape, {input, integers({static_cast<int>(shape.size())}, shape)}, output);
        return output;
    }
};

// Kept tiny on purpose: an 8 × 8 × 3 input gives 20 anchors.
Graph palmLike() {
    SeedBuilder b;
    const int input = b.value({1, 8, 8, 3});
    const int stem = b.stem(input, Activation::none);
    const int activated = b.value({1, 4, 4, 4});
    // The PRELU slope constant has shape [1, 1, 4], one slope per channel, broadcast over height
    // and width.
    b.add(OperationKind::prelu, {stem, b.constant({1, 1, 4})}, activated);
    const int depthwise = b.value({1, 4, 4, 4});
    b.convolution(OperationKind::depthwiseConv2d, activated, {1, 3, 3, 4}, 4, depthwise).samePadding = true;
    const int pointwise = b.value({1, 4, 4, 4});
    b.convolution(OperationKind::conv2d, depthwise, {4, 1, 1, 4}, 4, pointwise);
    const int residual = b.value({1, 4, 4, 4});
    b.add(OperationKind::add, {pointwise, activated}, residual);
    const int pooled = b.value({1, 2, 2, 4});
    auto& pool = b.add(OperationKind::maxPool2d, {residual}, pooled);
    pool.samePadding = true;
    pool.strideHeight = pool.strideWidth = pool.filterHeight = pool.filterWidth = 2;
    const int widened = b.value({1, 2, 2, 6});
    // The [4, 2] paddings hold a (before, after) pair per dimension. Only the last pair is
    // non-zero, (0, 2), so the channels grow from 4 to 6.
    b.add(OperationKind::pad, {pooled, b.integers({4, 2}, {0, 0, 0, 0, 0, 0, 0, 2})}, widened);
    const int upsampled = b.value({1, 4, 4, 6});
    b.add(OperationKind::resizeBilinear, {widened, b.integers({2}, {4, 4})}, upsampled);
    // Two heads per scale, reshaped to [1, anchors, values] and concatenated along the anchors.
    const int boxesSmall = b.value({1, 2, 2, 3});
    // The small heads read the 2 × 2 map before upsampling; the large ones read the 4 × 4 map
    // after it.
    b.convolution(OperationKind::conv2d, widened, {3, 1, 1, 6}, 3, boxesSmall);
    const int boxesLarge = b.value({1, 4, 4, 3});
    b.convolution(OperationKind::conv2d, upsampled, {3, 1, 1, 6}, 3, boxesLarge);
    const int scoresSmall = b.value({1, 2, 2, 1});
    b.convolution(OperationKind::conv2d, widened, {1, 1, 1, 6}, 1, scoresSmall);
    const int scoresLarge = b.value({1, 4, 4, 1});
    b.convolution(OperationKind::conv2d, upsampled, {1, 1, 1, 6}, 1, scoresLarge);
    // 2 × 2 = 4 small anchors plus 4 × 4 = 16 large anchors gives 20 anchors along axis 1.
    const int boxes = b.value({1, 20, 3});
    b.add(OperationKind::concatenation, {b.reshaped(boxesSmall, {1, 4, 3}), b.reshaped(boxesLarge, {1, 16, 3})}, boxes)
        .axis = 1;
    const int scores = b.value({1, 20, 1});
    b.add(OperationKind::concatenation, {b.reshaped(scoresSmall, {1, 4, 1}), b.reshaped(scoresLarge, {1, 16, 1})}, scores)
        .axis = 1;
    b.graph.inputs = {input};
    b.graph.outputs = {boxes, scores};
    return b.graph;
}

// Same stem as palmLike, but with relu6 fused and no PRELU.
Graph landmarkLike() {
    SeedBuilder b;
    const int input = b.value({1, 8, 8, 3});
    const int stem = b.stem(input, Activation::relu6);
    const int depthwise = b.value({1, 4, 4, 4});
    auto& depthwiseConv = b.convolution(OperationKind::depthwiseConv2d, stem, {1, 3, 3, 4}, 4, depthwise);
    depthwiseConv.samePadding = true;
    depthwiseConv.activation = Activation::relu6;
    const int residual = b.value({1, 4, 4, 4});
    b.add(OperationKind::add, {depthwise, stem}, residual);
    const int features = b.value({1, 4});
    // Averaging over axes 1 and 2 without keeping them turns [1, 4, 4, 4] into [1, 4].
    b.add(OperationKind::mean, {residual, b.integers({2}, {1, 2})}, features);
    const int joints = b.value({1, 6});
    b.convolution(OperationKind::fullyConnected, features, {6, 4}, 6, joints);
    const int presenceScore = b.value({1, 1});
    b.convolution(OperationKind::fullyConnected, features, {1, 4}, 1, presenceScore);
    const int presence = b.value({1, 1});
    // Logistic maps the raw presence score into (0, 1).
    b.add(OperationKind::logistic, {presenceScore}, presence);
    b.graph.inputs = {input};
    b.graph.outputs = {joints, presence};
    return b.graph;
}

// Sets each option away from its default so that a reader that drops one gives different results.
Graph everyOption() {
    SeedBuilder b;
    const int input = b.value({1, 7, 7, 2});
    const int dilated = b.value({1, 3, 3, 3});
    auto& conv = b.convolution(OperationKind::conv2d, input, {3, 3, 3, 2}, 3, dilated);
    conv.dilationHeight = conv.dilationWidth = 2;  // valid padding: 7 - 5 + 1
    conv.activation = Activation::reluMinus1To1;
    const int multiplied = b.value({1, 3, 3, 6});
    // A depth multiplier of 2 turns the 3 input channels into 6.
    auto& depthwise = b.convolution(OperationKind::depthwiseConv2d, dilated, {1, 1, 1, 6}, 6, multiplied);
    depthwise.depthMultiplier = 2;
    depthwise.activation = Activation::relu;
    const int pooled = b.value({1, 2, 2, 6});
    auto& pool = b.add(OperationKind::maxPool2d, {multiplied}, pooled);
    pool.filterHeight = pool.filterWidth = 2;  // valid, stride 1
    const int resized = b.value({1, 3, 3, 6});
    b.add(OperationKind::resizeBilinear, {pooled, b.integers({2}, {3, 3})}, resized).alignCorners = true;
    const int kept = b.value({1, 1, 1, 6});
    // Keeping the reduced axes gives [1, 1, 1, 6]; the axes are listed out of order, as {2, 1}.
    b.add(OperationKind::mean, {resized, b.integers({2}, {2, 1})}, kept).keepDimensions = true;
    const int flat = b.value({1, 6});
    // A reshape with no shape constant, only its input.
    b.add(OperationKind::reshape, {kept}, flat);
    const int dense = b.value({1, 2});
    // A fully connected layer with weights but no bias.
    b.add(OperationKind::fullyConnected, {flat, b.constant({2, 6})}, dense).activation = Activation::relu;
    const int other = b.value({1, 2});
    const int sum = b.value({1, 2});
    b.add(OperationKind::add, {dense, other}, sum);
    const int joined = b.value({1, 4});
    // A negative axis counts from the last dimension, so the two [1, 2] tensors join into [1, 4].
    b.add(OperationKind::concatenation, {sum, dense}, joined).axis = -1;
    // Two graph inputs, so `other` is fed from outside and never stored.
    b.graph.inputs = {input, other};
    b.graph.outputs = {joined};
    return b.graph;
}

}  // namespace

// A new Writer for each call, because Writer keeps its buffers and codes across one write.
std::vector<std::uint8_t> writeTfliteModel(const nn::Graph& graph, bool halfPrecisionWeights) {
    return Writer().write(graph, halfPrecisionWeights);
}

// The palm-like and landmark-like graphs are written with float16 weights and DEQUANTIZE
// operators; every-option keeps float32 constants.
std::vector<NamedModel> seedModels() {
    return {
        {"palm-like", palmLike(), true},
        {"landmark-like", landmarkLike(), true},
        {"every-option", everyOption(), false},
    };
}

}  // namespace vanto::testing
