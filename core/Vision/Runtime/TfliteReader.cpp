// Reads TFLite flatbuffers through flatbuffers' generic table access: the field
// numbers below are those of the published TFLite schema. Every table, vector and
// string is checked against the buffer before it is read.
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

#include <flatbuffers/flatbuffers.h>

#include "Vision/Runtime/Graph.h"

namespace vanto::nn {
namespace {

using flatbuffers::Table;
using flatbuffers::Vector;

// Field numbers of the tables we read.
namespace field {
// Each constant is a field's position in its table as the schema orders it; slot() turns it into
// the byte offset that flatbuffers looks the field up by.
constexpr int kModelOperatorCodes = 1, kModelSubgraphs = 2, kModelBuffers = 4;
constexpr int kOperatorCodeDeprecatedBuiltin = 0, kOperatorCodeBuiltin = 3;
constexpr int kSubgraphTensors = 0, kSubgraphInputs = 1, kSubgraphOutputs = 2, kSubgraphOperators = 3;
constexpr int kTensorShape = 0, kTensorType = 1, kTensorBuffer = 2, kTensorName = 3;
constexpr int kBufferData = 0, kBufferOffset = 1;
constexpr int kOperatorOpcode = 0, kOperatorInputs = 1, kOperatorOutputs = 2, kOperatorOptions = 4;
}  // namespace field

// Builtin operator codes.
enum BuiltinCode : int {
    // Only these codes are accepted: any other code read from the model reaches the default of the
    // switch in readTfliteModel and fails, except DEQUANTIZE, which is folded away.
    kAdd = 0, kConcatenation = 2, kConv2d = 3, kDepthwiseConv2d = 4, kDequantize = 6, kFullyConnected = 9,
    kLogistic = 14, kMaxPool2d = 17, kReshape = 22, kResizeBilinear = 23, kPad = 34, kMean = 40, kPrelu = 54,
};

// Tensor element types.
enum TensorType : int { kFloat32 = 0, kFloat16 = 1, kInt32 = 2 };

// Bounds on the values a model may declare, far above the shipped models' (at most 802,816
// elements in one tensor and 15 million in all): memory for them is set aside before running.
constexpr std::size_t kMaximumElements = std::size_t{1} << 24;
// With at most 2^24 elements per tensor, every single buffer stays under 64 MiB of float32, and
// the 2^27 total bounds the sum over all tensors.
constexpr std::size_t kMaximumTotalElements = std::size_t{1} << 27;

// Every parsing error goes through here, so all messages share the "invalid model: " prefix;
// loadTfliteModel adds the file name in front of it.
[[noreturn]] void fail(const std::string& message) { throw ModelError("invalid model: " + message); }

// A vtable starts with two 16-bit entries (its own size and the table's size), so field n's entry
// sits at byte 4 + 2n: field 0 at 4, field 3 at 10.
flatbuffers::voffset_t slot(int fieldNumber) { return static_cast<flatbuffers::voffset_t>(4 + 2 * fieldNumber); }

// Wraps one flatbuffers Verifier, so all checks share its table count and depth. Every accessor
// verifies before it dereferences, and any failure throws ModelError rather than returning null.
// Null is returned only for a field that is absent.
class Reader {
public:
    // The verifier allows nesting depth 64 and at most 1,000,000 tables, and checks alignment.
    explicit Reader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes), verifier_(bytes.data(), bytes.size(), 64, 1'000'000, true) {}

    const Table* root() {
        if (bytes_.size() < 8) fail("file too short");
        // Bytes 0 to 3 hold the root offset; bytes 4 to 7 hold the file identifier, which must
        // read TFL3.
        if (std::memcmp(bytes_.data() + 4, "TFL3", 4) != 0) fail("not a TFLite model");
        if (!verifier_.VerifyAlignment(0, sizeof(flatbuffers::uoffset_t))) fail("misaligned buffer");
        // The root offset is relative to the buffer start, so the root table lies at that many
        // bytes in.
        return table(bytes_.data() + flatbuffers::ReadScalar<flatbuffers::uoffset_t>(bytes_.data()));
    }

    // Each table is verified and closed at once. Its fields are checked later, lazily, by scalar,
    // vector, subtable or string when they are read.
    const Table* table(const std::uint8_t* start) {
        if (!verifier_.VerifyTableStart(start)) fail("corrupt table");
        // Tables are read one by one rather than recursively: nesting depth does not grow.
        verifier_.EndTable();
        return reinterpret_cast<const Table*>(start);
    }

    template <typename T>
    T scalar(const Table* table, int fieldNumber, T fallback) {
        if (!table->VerifyField<T>(verifier_, slot(fieldNumber), sizeof(T))) fail("corrupt field");
        // An absent field passes VerifyField and GetField returns `fallback`, so optional fields
        // read as their schema defaults.
        return table->GetField<T>(slot(fieldNumber), fallback);
    }

    // Returns null when the field is absent; a present vector has its length checked against the
    // buffer end before it is returned.
    template <typename T>
    const Vector<T>* vector(const Table* table, int fieldNumber) {
        if (!table->VerifyOffset(verifier_, slot(fieldNumber))) fail("corrupt vector offset");
        const auto* vector = table->GetPointer<const Vector<T>*>(slot(fieldNumber));
        if (vector && !verifier_.VerifyVector(vector)) fail("truncated vector");
        return vector;
    }

    std::vector<int> integers(const Table* table, int fieldNumber) {
        std::vector<int> values;
        if (const auto* vector = this->vector<std::int32_t>(table, fieldNumber)) {
            values.assign(vector->begin(), vector->end());
        }
        return values;
    }

    // Reads a vector of tables: each element is a 32-bit offset counted from the element's own
    // address, not from the vector start.
    std::vector<const Table*> tables(const Table* table, int fieldNumber) {
        std::vector<const Table*> result;
        if (const auto* vector = this->vector<flatbuffers::uoffset_t>(table, fieldNumber)) {
            for (flatbuffers::uoffset_t i = 0; i < vector->size(); ++i) {
                // The element storage was checked by VerifyVector in vector(), so reading the
                // offset stays inside the buffer; the target is then checked by table().
                const auto* element = reinterpret_cast<const std::uint8_t*>(vector->Data()) + i * sizeof(flatbuffers::uoffset_t);
                result.push_back(this->table(element + flatbuffers::ReadScalar<flatbuffers::uoffset_t>(element)));
            }
        }
        return result;
    }

    const Table* subtable(const Table* table, int fieldNumber) {
        if (!table->VerifyOffset(verifier_, slot(fieldNumber))) fail("corrupt table offset");
        const auto* start = table->GetPointer<const std::uint8_t*>(slot(fieldNumber));
        return start ? this->table(start) : nullptr;
    }

    // An absent string yields an empty name, and error messages built from it simply show nothing.
    std::string string(const Table* table, int fieldNumber) {
        if (!table->VerifyOffset(verifier_, slot(fieldNumber))) fail("corrupt string offset");
        const auto* text = table->GetPointer<const flatbuffers::String*>(slot(fieldNumber));
        if (!text) return {};
        if (!verifier_.VerifyString(text)) fail("truncated string");
        return text->str();
    }

private:
    std::span<const std::uint8_t> bytes_;
    flatbuffers::Verifier verifier_;
};

// Converts IEEE half precision by hand. Example: 0x3C00 has exponent 15 and mantissa 0, giving
// 1024 · 2^(15-25) = 1.0.
float halfToFloat(std::uint16_t half) {
    const int sign = (half >> 15) & 1;
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    float value;
    // Zero and subnormal values have no hidden leading bit: 0x0001 gives 1 · 2^-24.
    if (exponent == 0) {
        value = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        value = mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    } else {
        // The 1024 restores the hidden leading bit; the 25 is the exponent bias 15 plus the 10
        // mantissa bits.
        value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
    }
    return sign ? -value : value;
}

// Maps the fused activation codes 0 to 3. Every other code, TANH for instance, is rejected rather
// than ignored.
Activation activationFrom(int code) {
    switch (code) {
        case 0: return Activation::none;
        case 1: return Activation::relu;
        case 2: return Activation::reluMinus1To1;
        case 3: return Activation::relu6;
        default: fail("unsupported fused activation " + std::to_string(code));
    }
}

// Padding code 0 means SAME and 1 means VALID; anything else fails.
bool samePaddingFrom(int code) {
    if (code != 0 && code != 1) fail("unknown padding " + std::to_string(code));
    return code == 0;
}

// Strides, dilations, pool sizes and depth multipliers must lie in 1..4096, which keeps them from
// being zero or negative in later size arithmetic.
int positive(int value, const char* what) {
    if (value < 1 || value > 4096) fail(std::string("bad ") + what + " " + std::to_string(value));
    return value;
}

/// Number of inputs each operation needs (at least), and whether input k must be constant.
struct Arity {
    std::size_t minimumInputs;
    std::size_t maximumInputs;
};

// Gives the inclusive range of input counts per kind. A kind not listed gets {0, 0}, so any input
// at all makes validate fail.
Arity arityOf(OperationKind kind) {
    switch (kind) {
        case OperationKind::conv2d:
        case OperationKind::depthwiseConv2d:
        case OperationKind::fullyConnected: return {2, 3};
        case OperationKind::add:
        case OperationKind::prelu:
        case OperationKind::pad:
        case OperationKind::mean:
        case OperationKind::resizeBilinear: return {2, 2};
        case OperationKind::reshape: return {1, 2};
        case OperationKind::maxPool2d:
        case OperationKind::logistic: return {1, 1};
        case OperationKind::concatenation: return {1, 64};
    }
    return {0, 0};
}

// Checks tensor indices only after the whole graph is read, because operators may name tensors in
// any order. Graph inputs and outputs and every operation output must be real indices.
void validate(const Graph& graph) {
    const auto count = static_cast<int>(graph.tensors.size());
    auto checkIndex = [&](int index, bool optional) {
        if (index == -1 && optional) return;
        if (index < 0 || index >= count) fail("tensor index " + std::to_string(index) + " out of range");
    };
    for (int index : graph.inputs) checkIndex(index, false);
    for (int index : graph.outputs) checkIndex(index, false);
    if (graph.inputs.empty() || graph.outputs.empty()) fail("graph without inputs or outputs");
    for (const auto& operation : graph.operations) {
        const auto arity = arityOf(operation.kind);
        if (operation.inputs.size() < arity.minimumInputs || operation.inputs.size() > arity.maximumInputs ||
            operation.outputs.size() != 1) {
            fail(std::string(toString(operation.kind)) + " with wrong number of inputs or outputs");
        }
        // Only a bias or a reshape's target shape may be left out (-1); a concatenation joins what it names.
        const bool concatenation = operation.kind == OperationKind::concatenation;
        // Input 0 must always be a real index, and later inputs may be -1 except in a
        // concatenation. A conv2d with inputs {5, 7, -1} passes: the bias is absent.
        for (std::size_t i = 0; i < operation.inputs.size(); ++i) {
            checkIndex(operation.inputs[i], i >= 1 && !concatenation);
        }
        checkIndex(operation.outputs[0], false);
        // Inside the minimum count even an optional slot must be present: an add with {5, -1}
        // fails here although checkIndex let it through.
        for (std::size_t i = 0; i < arity.minimumInputs; ++i) {
            if (operation.inputs[i] < 0) fail(std::string(toString(operation.kind)) + " lacks an input");
        }
    }
}

}  // namespace

// Returns the schema's operator names, used in validation error messages.
std::string_view toString(OperationKind kind) {
    switch (kind) {
        case OperationKind::conv2d: return "CONV_2D";
        case OperationKind::depthwiseConv2d: return "DEPTHWISE_CONV_2D";
        case OperationKind::add: return "ADD";
        case OperationKind::maxPool2d: return "MAX_POOL_2D";
        case OperationKind::mean: return "MEAN";
        case OperationKind::fullyConnected: return "FULLY_CONNECTED";
        case OperationKind::logistic: return "LOGISTIC";
        case OperationKind::prelu: return "PRELU";
        case OperationKind::pad: return "PAD";
        case OperationKind::reshape: return "RESHAPE";
        case OperationKind::resizeBilinear: return "RESIZE_BILINEAR";
        case OperationKind::concatenation: return "CONCATENATION";
    }
    return "?";
}

// An empty shape yields 1, so a scalar counts as one element.
std::size_t Tensor::elementCount() const {
    std::size_t count = 1;
    for (int dimension : shape) count *= static_cast<std::size_t>(dimension);
    return count;
}

// Reads in a fixed order: operator codes, then buffers, then the one subgraph's tensors, then its
// operators, which look tensors up by index. The result is validated before it is returned.
Graph readTfliteModel(std::span<const std::uint8_t> bytes) {
    Reader reader(bytes);
    const Table* model = reader.root();

    std::vector<int> operatorCodes;
    for (const Table* code : reader.tables(model, field::kModelOperatorCodes)) {
        const int deprecated = reader.scalar<std::int8_t>(code, field::kOperatorCodeDeprecatedBuiltin, 0);
        const int builtin = reader.scalar<std::int32_t>(code, field::kOperatorCodeBuiltin, 0);
        // A file may fill either the int8 or the int32 code field, and an absent one reads as 0,
        // so the larger of the two is the operator's code.
        operatorCodes.push_back(std::max(deprecated, builtin));
    }

    // Raw bytes of every buffer (empty when the buffer holds nothing).
    std::vector<std::span<const std::uint8_t>> buffers;
    for (const Table* buffer : reader.tables(model, field::kModelBuffers)) {
        // A nonzero offset means the data lies outside the flatbuffer, which this reader cannot
        // reach.
        if (reader.scalar<std::uint64_t>(buffer, field::kBufferOffset, 0) != 0) fail("external buffers are not supported");
        const auto* data = reader.vector<std::uint8_t>(buffer, field::kBufferData);
        buffers.push_back(data ? std::span<const std::uint8_t>(data->data(), data->size())
                               : std::span<const std::uint8_t>());
    }

    const auto subgraphs = reader.tables(model, field::kModelSubgraphs);
    if (subgraphs.size() != 1) fail("expected one subgraph, found " + std::to_string(subgraphs.size()));
    const Table* subgraph = subgraphs[0];

    Graph graph;
    // Kept in step with graph.tensors, index for index, so DEQUANTIZE can find a tensor's declared
    // type and raw bytes.
    std::vector<int> tensorTypes;
    std::vector<std::span<const std::uint8_t>> tensorBytes;
    std::size_t totalElements = 0;
    for (const Table* tensorTable : reader.tables(subgraph, field::kSubgraphTensors)) {
        Tensor tensor;
        tensor.name = reader.string(tensorTable, field::kTensorName);
        tensor.shape = reader.integers(tensorTable, field::kTensorShape);
        std::size_t elements = 1;
        // Each dimension is bounded before the multiplication, so the product stays at most 2^24 ·
        // 2^24 = 2^48 and cannot overflow before the check below.
        for (int dimension : tensor.shape) {
            if (dimension < 1 || static_cast<std::size_t>(dimension) > kMaximumElements) fail("bad shape of " + tensor.name);
            elements *= static_cast<std::size_t>(dimension);
            if (elements > kMaximumElements) fail("tensor " + tensor.name + " too large");
        }
        totalElements += elements;
        if (totalElements > kMaximumTotalElements) fail("tensors too large");
        // An absent type reads as 0, float32; an absent buffer index reads as 0.
        const int type = reader.scalar<std::int8_t>(tensorTable, field::kTensorType, 0);
        const auto bufferIndex = reader.scalar<std::uint32_t>(tensorTable, field::kTensorBuffer, 0);
        if (bufferIndex >= buffers.size()) fail("buffer index out of range in " + tensor.name);
        const auto data = buffers[bufferIndex];
        // Constant float32 and int32 data are copied, with their size checked against the shape,
        // e.g. a 3×3 float tensor needs exactly 36 bytes.
        if (!data.empty()) {
            if (type == kFloat32) {
                if (data.size() != elements * 4) fail("size of " + tensor.name + " does not match its shape");
                tensor.floats.resize(elements);
                std::memcpy(tensor.floats.data(), data.data(), data.size());
            } else if (type == kInt32) {
                if (data.size() != elements * 4) fail("size of " + tensor.name + " does not match its shape");
                tensor.isInteger = true;
                tensor.integers.resize(elements);
                std::memcpy(tensor.integers.data(), data.data(), data.size());
            } else if (type != kFloat16) {
                fail("unsupported constant type " + std::to_string(type) + " in " + tensor.name);
            } else if (data.size() != elements * 2) {
                fail("size of " + tensor.name + " does not match its shape");
            }
        } else if (type != kFloat32 && type != kFloat16 && type != kInt32) {
            fail("unsupported tensor type " + std::to_string(type) + " in " + tensor.name);
        }
        tensor.isInteger = type == kInt32;
        tensorTypes.push_back(type);
        tensorBytes.push_back(data);
        graph.tensors.push_back(std::move(tensor));
    }
    // These indices are range-checked later, in validate.
    graph.inputs = reader.integers(subgraph, field::kSubgraphInputs);
    graph.outputs = reader.integers(subgraph, field::kSubgraphOutputs);

    const auto tensorCount = static_cast<int>(graph.tensors.size());
    for (const Table* operatorTable : reader.tables(subgraph, field::kSubgraphOperators)) {
        const auto opcodeIndex = reader.scalar<std::uint32_t>(operatorTable, field::kOperatorOpcode, 0);
        if (opcodeIndex >= operatorCodes.size()) fail("operator code index out of range");
        const int code = operatorCodes[opcodeIndex];
        Operation operation;
        operation.inputs = reader.integers(operatorTable, field::kOperatorInputs);
        operation.outputs = reader.integers(operatorTable, field::kOperatorOutputs);
        const Table* options = reader.subtable(operatorTable, field::kOperatorOptions);
        // The fallback's type picks the width read, e.g. std::int8_t{0} reads one byte. Without an
        // options table every option takes its fallback.
        auto option = [&](int fieldNumber, auto fallback) {
            return options ? reader.scalar<decltype(fallback)>(options, fieldNumber, fallback) : fallback;
        };

        // No Operation is recorded for DEQUANTIZE: its output becomes a float32 constant, so
        // nothing runs for it later.
        if (code == kDequantize) {
            // Float16 weights: fold them into float32 constants now.
            if (operation.inputs.size() != 1 || operation.outputs.size() != 1) fail("DEQUANTIZE arity");
            const int from = operation.inputs[0];
            const int to = operation.outputs[0];
            if (from < 0 || from >= tensorCount || to < 0 || to >= tensorCount) fail("DEQUANTIZE tensor index");
            // Its indices are checked here rather than in validate, because they are used right
            // away.
            if (tensorTypes[from] != kFloat16 || tensorBytes[from].empty()) fail("DEQUANTIZE of a non-constant");
            if (graph.tensors[to].elementCount() != graph.tensors[from].elementCount()) fail("DEQUANTIZE shape");
            const auto half = tensorBytes[from];
            auto& target = graph.tensors[to].floats;
            target.resize(half.size() / 2);
            for (std::size_t i = 0; i < target.size(); ++i) {
                // Halves are stored little-endian, low byte first. The element-count check above
                // ties half.size() / 2 to the target's element count.
                target[i] = halfToFloat(static_cast<std::uint16_t>(half[2 * i] | (half[2 * i + 1] << 8)));
            }
            continue;
        }

        // Each case reads its option table's fields by number, with the schema defaults as
        // fallbacks.
        switch (code) {
            case kConv2d:
                operation.kind = OperationKind::conv2d;
                operation.samePadding = samePaddingFrom(option(0, std::int8_t{0}));
                operation.strideWidth = positive(option(1, std::int32_t{1}), "stride");
                operation.strideHeight = positive(option(2, std::int32_t{1}), "stride");
                operation.activation = activationFrom(option(3, std::int8_t{0}));
                operation.dilationWidth = positive(option(4, std::int32_t{1}), "dilation");
                operation.dilationHeight = positive(option(5, std::int32_t{1}), "dilation");
                break;
            case kDepthwiseConv2d:
                operation.kind = OperationKind::depthwiseConv2d;
                operation.samePadding = samePaddingFrom(option(0, std::int8_t{0}));
                operation.strideWidth = positive(option(1, std::int32_t{1}), "stride");
                operation.strideHeight = positive(option(2, std::int32_t{1}), "stride");
                operation.depthMultiplier = positive(option(3, std::int32_t{1}), "depth multiplier");
                operation.activation = activationFrom(option(4, std::int8_t{0}));
                operation.dilationWidth = positive(option(5, std::int32_t{1}), "dilation");
                operation.dilationHeight = positive(option(6, std::int32_t{1}), "dilation");
                break;
            case kMaxPool2d:
                operation.kind = OperationKind::maxPool2d;
                operation.samePadding = samePaddingFrom(option(0, std::int8_t{0}));
                operation.strideWidth = positive(option(1, std::int32_t{1}), "stride");
                operation.strideHeight = positive(option(2, std::int32_t{1}), "stride");
                operation.filterWidth = positive(option(3, std::int32_t{1}), "pool width");
                operation.filterHeight = positive(option(4, std::int32_t{1}), "pool height");
                operation.activation = activationFrom(option(5, std::int8_t{0}));
                break;
            case kAdd:
                operation.kind = OperationKind::add;
                operation.activation = activationFrom(option(0, std::int8_t{0}));
                break;
            case kConcatenation:
                operation.kind = OperationKind::concatenation;
                operation.axis = option(0, std::int32_t{0});
                operation.activation = activationFrom(option(1, std::int8_t{0}));
                break;
            case kFullyConnected:
                operation.kind = OperationKind::fullyConnected;
                operation.activation = activationFrom(option(0, std::int8_t{0}));
                // A weight format other than 0 would need another weight layout, so the model is
                // refused.
                if (option(1, std::int8_t{0}) != 0) fail("unsupported fully connected weight format");
                operation.keepDimensions = option(2, std::uint8_t{0}) != 0;
                break;
            case kMean:
                operation.kind = OperationKind::mean;
                operation.keepDimensions = option(0, std::uint8_t{0}) != 0;
                break;
            case kResizeBilinear:
                operation.kind = OperationKind::resizeBilinear;
                // Only fields 2 and 3 of this option table are read; fields 0 and 1 are not.
                operation.alignCorners = option(2, std::uint8_t{0}) != 0;
                operation.halfPixelCenters = option(3, std::uint8_t{0}) != 0;
                break;
            case kLogistic: operation.kind = OperationKind::logistic; break;
            case kPrelu: operation.kind = OperationKind::prelu; break;
            case kPad: operation.kind = OperationKind::pad; break;
            case kReshape: operation.kind = OperationKind::reshape; break;
            default: fail("unsupported operator code " + std::to_string(code));
        }
        graph.operations.push_back(std::move(operation));
    }
    // Runs once all operators are read, since only then is the operation list complete.
    validate(graph);
    return graph;
}

// Reads the whole file into memory and parses it from there, so the spans in the graph point into
// `bytes` only during parsing.
Graph loadTfliteModel(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ModelError("cannot open model " + path.string());
    file.seekg(0, std::ios::end);
    const auto size = file.tellg();
    // tellg returns -1 on failure, which the size <= 0 test also rejects; files over 1 GiB are
    // refused before allocating.
    if (size <= 0 || static_cast<std::uint64_t>(size) > (std::uint64_t{1} << 30)) {
        throw ModelError("model " + path.string() + " is empty or too large");
    }
    file.seekg(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) throw ModelError("cannot read model " + path.string());
    // Errors from parsing are thrown again with the file name in front, e.g. "model.tflite:
    // invalid model: file too short".
    try {
        return readTfliteModel(bytes);
    } catch (const ModelError& error) {
        throw ModelError(path.filename().string() + ": " + error.what());
    }
}

}  // namespace vanto::nn
