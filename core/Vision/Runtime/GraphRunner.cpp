// The only file that talks to XNNPACK: it turns a Graph into an XNNPACK subgraph
// and runtime. Concatenations, which this XNNPACK release cannot express in a
// subgraph, run here after the runtime, on tensors it hands out.
#include "Vision/Runtime/GraphRunner.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include <xnnpack.h>

namespace vanto::nn {
namespace {

// Every XNNPACK call goes through here, so any status other than success becomes a ModelError that
// carries the numeric status and what was being built or run.
void check(xnn_status status, const std::string& what) {
    if (status != xnn_status_success) {
        throw ModelError("cannot run " + what + " (XNNPACK status " + std::to_string(static_cast<int>(status)) + ")");
    }
}

// std::call_once runs xnn_initialize at most once per process; the static status keeps its result,
// so each later runner throws the same error again when the first initialization failed.
void initializeOnce() {
    static std::once_flag once;
    static xnn_status status = xnn_status_uninitialized;
    std::call_once(once, [] { status = xnn_initialize(nullptr); });
    check(status, "the CPU runtime");
}

}  // namespace

// Owns the graph and the XNNPACK objects built from it; the constructor fills it in a fixed order,
// and run() then uses only the runtime and the buffers.
struct GraphRunner::Implementation {
    Graph graph;
    xnn_subgraph_t subgraph = nullptr;
    xnn_runtime_t runtime = nullptr;
    // Sized to the tensor count; only external tensors and concatenation outputs get storage, and
    // none is resized after the runtime is set up, because XNNPACK keeps pointers into them.
    std::vector<std::vector<float>> buffers;  // indexed by tensor; only external tensors have one
    // Whether value() has already defined the tensor in the subgraph, so that each tensor is
    // defined once however many operations read it.
    std::vector<bool> defined;
    // May hold the same index more than once (for example a graph output that a concatenation also
    // reads); the constructor skips repeats when it binds buffers.
    std::vector<int> external;  // tensors the runtime reads or writes from our buffers
    // Points into graph.operations, which are never added to or removed after the graph is moved
    // in, so the pointers stay valid.
    std::vector<const Operation*> concatenations;

    // The runtime is deleted before the subgraph it was created from.
    ~Implementation() {
        if (runtime) xnn_delete_runtime(runtime);
        if (subgraph) xnn_delete_subgraph(subgraph);
    }

    const Tensor& tensor(int index) const { return graph.tensors[static_cast<std::size_t>(index)]; }

    // Defines a tensor lazily, using the tensor index as its XNNPACK id (the subgraph reserves one
    // id per tensor), and returns that index; a negative index stands for an absent optional input
    // such as a bias and maps to XNN_INVALID_VALUE_ID.
    std::uint32_t value(int index) {
        if (index < 0) return XNN_INVALID_VALUE_ID;
        const auto slot = static_cast<std::size_t>(index);
        if (!defined[slot]) {
            const Tensor& t = tensor(index);
            if (t.isInteger) throw ModelError("integer tensor " + t.name + " used as data");
            std::vector<std::size_t> dims(t.shape.begin(), t.shape.end());
            std::uint32_t flags = 0;
            // Model inputs are marked as external inputs; any other external tensor becomes an
            // external output, so a tensor that is both gets only the input flag.
            if (std::find(graph.inputs.begin(), graph.inputs.end(), index) != graph.inputs.end()) {
                flags |= XNN_VALUE_FLAG_EXTERNAL_INPUT;
            }
            if (std::find(external.begin(), external.end(), index) != external.end() &&
                !(flags & XNN_VALUE_FLAG_EXTERNAL_INPUT)) {
                flags |= XNN_VALUE_FLAG_EXTERNAL_OUTPUT;
            }
            std::uint32_t id = 0;
            // Constants pass their float data and become static weights; computed tensors pass no
            // data and XNNPACK allocates them unless they are external.
            check(xnn_define_tensor_value(subgraph, xnn_datatype_fp32, dims.size(), dims.data(),
                                          t.floats.empty() ? nullptr : t.floats.data(), static_cast<std::uint32_t>(index),
                                          flags, &id),
                  "tensor " + t.name);
            defined[slot] = true;
        }
        return static_cast<std::uint32_t>(index);
    }

    // An extra tensor that is not one of the graph's: passing XNN_INVALID_VALUE_ID lets XNNPACK
    // choose its id, which is returned.
    std::uint32_t internalValue(const std::vector<std::size_t>& dims, const float* data = nullptr) {
        std::uint32_t id = 0;
        check(xnn_define_tensor_value(subgraph, xnn_datatype_fp32, dims.size(), dims.data(), data, XNN_INVALID_VALUE_ID,
                                      0, &id),
              "an intermediate tensor");
        return id;
    }

    void requireRank(int index, std::size_t rank, const Operation& operation) const {
        if (tensor(index).shape.size() != rank) {
            throw ModelError(std::string(toString(operation.kind)) + " on " + tensor(index).name + " needs rank " +
                             std::to_string(rank));
        }
    }

    // A negative index (no bias) passes, since there is nothing to check.
    void requireConstant(int index, const Operation& operation) const {
        if (index >= 0 && !tensor(index).isConstant()) {
            throw ModelError(std::string(toString(operation.kind)) + " needs constant " + tensor(index).name);
        }
    }

    void define(const Operation& operation) {
        // Shapes are checked first, so the indexing of shape[1] to shape[3] below relies on the
        // checks having accepted a rank-4 NHWC layout.
        checkOperationShapes(graph, operation);
        const std::string what(toString(operation.kind));
        const int in = operation.inputs[0];
        const int out = operation.outputs[0];
        const ValueLimits range = activationLimits(operation.activation);
        switch (operation.kind) {
            case OperationKind::conv2d:
            case OperationKind::depthwiseConv2d: {
                requireConstant(operation.inputs[1], operation);
                // Without a third input the bias is -1, which value() turns into
                // XNN_INVALID_VALUE_ID.
                const int bias = operation.inputs.size() > 2 ? operation.inputs[2] : -1;
                requireConstant(bias, operation);
                const auto& input = tensor(in).shape;
                const auto& output = tensor(out).shape;
                const auto& filter = tensor(operation.inputs[1]).shape;
                std::uint32_t top = 0, bottom = 0, left = 0, right = 0;
                // VALID padding leaves all four at zero. For SAME with input 224, output 112,
                // stride 2 and kernel 3, the total is (112 − 1) · 2 + 3 − 224 = 1, giving 0 before
                // and 1 after.
                if (operation.samePadding) {
                    std::tie(top, bottom) = samePadding(input[1], output[1], operation.strideHeight, filter[1],
                                                        operation.dilationHeight);
                    std::tie(left, right) = samePadding(input[2], output[2], operation.strideWidth, filter[2],
                                                        operation.dilationWidth);
                }
                if (operation.kind == OperationKind::conv2d) {
                    // XNNPACK takes the paddings as top, right, bottom, left; one group, with
                    // input channels from filter[3] and output channels from filter[0], following
                    // the [outputs, height, width, inputs] filter layout.
                    check(xnn_define_convolution_2d(
                              subgraph, top, right, bottom, left, static_cast<std::uint32_t>(filter[1]),
                              static_cast<std::uint32_t>(filter[2]), static_cast<std::uint32_t>(operation.strideHeight),
                              static_cast<std::uint32_t>(operation.strideWidth),
                              static_cast<std::uint32_t>(operation.dilationHeight),
                              static_cast<std::uint32_t>(operation.dilationWidth), 1,
                              static_cast<std::size_t>(filter[3]), static_cast<std::size_t>(filter[0]), range.minimum,
                              range.maximum, value(in), value(operation.inputs[1]), value(bias), value(out), 0),
                          what);
                } else {
                    // The channel count comes from the input's last axis; the depth multiplier
                    // gives the outputs per input channel.
                    check(xnn_define_depthwise_convolution_2d(
                              subgraph, top, right, bottom, left, static_cast<std::uint32_t>(filter[1]),
                              static_cast<std::uint32_t>(filter[2]), static_cast<std::uint32_t>(operation.strideHeight),
                              static_cast<std::uint32_t>(operation.strideWidth),
                              static_cast<std::uint32_t>(operation.dilationHeight),
                              static_cast<std::uint32_t>(operation.dilationWidth),
                              static_cast<std::uint32_t>(operation.depthMultiplier), static_cast<std::size_t>(input[3]),
                              range.minimum, range.maximum, value(in), value(operation.inputs[1]), value(bias),
                              value(out), 0),
                          what);
                }
                break;
            }
            case OperationKind::maxPool2d: {
                const auto& input = tensor(in).shape;
                const auto& output = tensor(out).shape;
                std::uint32_t top = 0, bottom = 0, left = 0, right = 0;
                if (operation.samePadding) {
                    std::tie(top, bottom) =
                        samePadding(input[1], output[1], operation.strideHeight, operation.filterHeight, 1);
                    std::tie(left, right) =
                        samePadding(input[2], output[2], operation.strideWidth, operation.filterWidth, 1);
                }
                // Pooling has no dilation, so both dilations are 1; the fused activation limits
                // still apply.
                check(xnn_define_max_pooling_2d(subgraph, top, right, bottom, left,
                                                static_cast<std::uint32_t>(operation.filterHeight),
                                                static_cast<std::uint32_t>(operation.filterWidth),
                                                static_cast<std::uint32_t>(operation.strideHeight),
                                                static_cast<std::uint32_t>(operation.strideWidth), 1, 1, range.minimum,
                                                range.maximum, value(in), value(out), 0),
                      what);
                break;
            }
            case OperationKind::add:
                check(xnn_define_add2(subgraph, range.minimum, range.maximum, value(in), value(operation.inputs[1]),
                                      value(out), 0),
                      what);
                break;
            case OperationKind::fullyConnected: {
                requireConstant(operation.inputs[1], operation);
                const int bias = operation.inputs.size() > 2 ? operation.inputs[2] : -1;
                requireConstant(bias, operation);
                // XNN_FLAG_TENSORFLOW_RESHAPE_2D lets XNNPACK flatten the input to rows of the
                // filter's input size, as TFLite's fully connected layer does.
                check(xnn_define_fully_connected(subgraph, range.minimum, range.maximum, value(in),
                                                 value(operation.inputs[1]), value(bias), value(out),
                                                 XNN_FLAG_TENSORFLOW_RESHAPE_2D),
                      what);
                break;
            }
            case OperationKind::mean: {
                // The spatial mean (checked above): global average pooling, then the output's shape.
                const auto& input = tensor(in).shape;
                // Global average pooling produces [batch, 1, 1, channels]; the reshape that
                // follows gives the output's own shape, whether or not the dimensions were kept.
                const std::vector<std::size_t> pooled = {static_cast<std::size_t>(input[0]), 1, 1,
                                                         static_cast<std::size_t>(input[3])};
                const std::uint32_t middle = internalValue(pooled);
                check(xnn_define_global_average_pooling_2d(subgraph, range.minimum, range.maximum, value(in), middle, 0),
                      what);
                std::vector<std::size_t> dims(tensor(out).shape.begin(), tensor(out).shape.end());
                check(xnn_define_static_reshape(subgraph, dims.size(), dims.data(), middle, value(out), 0), what);
                break;
            }
            case OperationKind::logistic:
                check(xnn_define_sigmoid(subgraph, value(in), value(out), 0), what);
                break;
            case OperationKind::prelu: {
                requireRank(in, 4, operation);
                const Tensor& slope = tensor(operation.inputs[1]);
                const auto channels = static_cast<std::size_t>(tensor(in).shape[3]);
                // The slope is given to XNNPACK as a new static tensor of one value per input
                // channel, read from the slope's floats, rather than through value(), so the slope
                // tensor's own shape is not used here.
                check(xnn_define_prelu(subgraph, value(in), internalValue({channels}, slope.floats.data()), value(out), 0),
                      what);
                break;
            }
            // The paddings constant holds one {before, after} pair per dimension, read as
            // integers[2·d] and integers[2·d + 1]; padded cells get 0.
            case OperationKind::pad: {
                const Tensor& paddings = tensor(operation.inputs[1]);
                const std::size_t rank = tensor(in).shape.size();
                std::vector<std::size_t> before(rank), after(rank);
                for (std::size_t d = 0; d < rank; ++d) {
                    before[d] = static_cast<std::size_t>(paddings.integers[2 * d]);
                    after[d] = static_cast<std::size_t>(paddings.integers[2 * d + 1]);
                }
                check(xnn_define_static_constant_pad(subgraph, before.data(), after.data(), 0.0f, value(in),
                                                     value(out), 0),
                      what);
                break;
            }
            case OperationKind::reshape: {
                std::vector<std::size_t> dims(tensor(out).shape.begin(), tensor(out).shape.end());
                check(xnn_define_static_reshape(subgraph, dims.size(), dims.data(), value(in), value(out), 0), what);
                break;
            }
            case OperationKind::resizeBilinear: {
                if (operation.alignCorners && operation.halfPixelCenters) {
                    throw ModelError("RESIZE_BILINEAR cannot both align corners and centre half pixels");
                }
                // Align corners maps to XNNPACK's flag; half-pixel centres need no flag; with
                // neither set, XNNPACK's TensorFlow legacy mode is used.
                const std::uint32_t flags = operation.alignCorners       ? XNN_FLAG_ALIGN_CORNERS
                                            : operation.halfPixelCenters ? 0
                                                                         : XNN_FLAG_TENSORFLOW_LEGACY_MODE;
                check(xnn_define_static_resize_bilinear_2d(subgraph, static_cast<std::size_t>(tensor(out).shape[1]),
                                                           static_cast<std::size_t>(tensor(out).shape[2]), value(in),
                                                           value(out), flags),
                      what);
                break;
            }
            // Nothing is defined in the subgraph: the inputs of a concatenation are external
            // outputs, and run() copies them into this operation's buffer afterwards.
            case OperationKind::concatenation: break;  // after the runtime, see run()
        }
    }

    // Splits the output at the axis into `outer` blocks (the product of the dimensions before it);
    // in each block every input's slab is copied side by side. For output [1, 2, 2, 6] on axis 3
    // with inputs of 2 and 4 channels: outer = 4, outInner = 6, and the first input's 2 floats go
    // at offset 0 and the second's 4 at offset 2 of each block.
    void concatenate(const Operation& operation) {
        const auto& outShape = tensor(operation.outputs[0]).shape;
        const int axis = concatenationAxis(graph, operation);
        std::size_t outer = 1;
        for (int d = 0; d < axis; ++d) outer *= static_cast<std::size_t>(outShape[d]);
        auto& target = buffers[static_cast<std::size_t>(operation.outputs[0])];
        std::size_t offset = 0;
        const std::size_t outInner = target.size() / outer;
        for (int input : operation.inputs) {
            const auto& source = buffers[static_cast<std::size_t>(input)];
            const std::size_t inner = source.size() / outer;
            for (std::size_t o = 0; o < outer; ++o) {
                std::memcpy(target.data() + o * outInner + offset, source.data() + o * inner, inner * sizeof(float));
            }
            offset += inner;
        }
    }
};

// The order matters: the graph is checked, external tensors are chosen and their buffers
// allocated, the subgraph is defined, and only then is the runtime created and bound to those
// buffers.
GraphRunner::GraphRunner(Graph graph, KeptValues kept) : implementation_(std::make_unique<Implementation>()) {
    initializeOnce();
    auto& self = *implementation_;
    self.graph = std::move(graph);
    const std::size_t count = self.graph.tensors.size();
    self.buffers.resize(count);
    self.defined.assign(count, false);

    // Operations run in their order: each reads model inputs, constants and what earlier ones
    // computed, and computes a value of its own, never a model input ...
    checkOperationOrder(self.graph);
    // ... and what it computes is read by another operation or handed out by the model.
    std::vector<bool> used(count, false);
    // A tensor counts as used when it is a model output or any operation's input; absent optional
    // inputs (negative) are skipped.
    for (int index : self.graph.outputs) used[static_cast<std::size_t>(index)] = true;
    for (const auto& operation : self.graph.operations) {
        for (int input : operation.inputs) {
            if (input >= 0) used[static_cast<std::size_t>(input)] = true;
        }
    }
    for (const auto& operation : self.graph.operations) {
        // Only each operation's first output is checked, and it is the only output the code here
        // reads.
        if (!used[static_cast<std::size_t>(operation.outputs[0])]) {
            throw ModelError(std::string(toString(operation.kind)) + " computes " + self.tensor(operation.outputs[0]).name +
                             ", which nothing uses");
        }
    }

    // Tensors that leave the runtime: graph outputs and whatever a concatenation reads.
    std::vector<bool> concatenated(count, false);
    for (const auto& operation : self.graph.operations) {
        if (operation.kind != OperationKind::concatenation) continue;
        // A concatenation's shapes are checked here, before its input and output buffers are
        // sized.
        checkOperationShapes(self.graph, operation);
        self.concatenations.push_back(&operation);
        concatenated[static_cast<std::size_t>(operation.outputs[0])] = true;
    }
    // A concatenation runs after the runtime, so a runtime operation that read its result would
    // see the zero-filled buffer; such models are refused.
    for (const auto& operation : self.graph.operations) {
        if (operation.kind == OperationKind::concatenation) continue;
        for (int input : operation.inputs) {
            if (input >= 0 && concatenated[static_cast<std::size_t>(input)]) {
                throw ModelError("a concatenated tensor feeds another operation");
            }
        }
    }
    for (const auto* operation : self.concatenations) {
        for (int input : operation->inputs) self.external.push_back(input);
    }
    for (int output : self.graph.outputs) self.external.push_back(output);
    for (int input : self.graph.inputs) self.external.push_back(input);
    // With all values kept, each runtime operation's output becomes external so value() can read
    // it after a run; concatenation outputs already have buffers.
    if (kept == KeptValues::all) {
        for (const auto& operation : self.graph.operations) {
            if (operation.kind == OperationKind::concatenation) continue;
            const int output = operation.outputs[0];
            if (std::find(self.external.begin(), self.external.end(), output) == self.external.end()) {
                self.external.push_back(output);
            }
        }
    }
    for (int index : self.graph.inputs) {
        if (self.tensor(index).isConstant()) throw ModelError("the model's input " + self.tensor(index).name + " is a constant");
    }
    // Every external buffer is zero-filled to the tensor's element count; integer tensors cannot
    // cross the edge because only float buffers exist.
    for (int index : self.external) {
        const auto& t = self.tensor(index);
        if (t.isInteger) throw ModelError("integer tensor " + t.name + " at the model's edge");
        self.buffers[static_cast<std::size_t>(index)].assign(t.elementCount(), 0.0f);
    }
    // Concatenation outputs are not XNNPACK values but still need storage for concatenate() to
    // fill.
    for (const auto* operation : self.concatenations) {
        self.buffers[static_cast<std::size_t>(operation->outputs[0])].assign(
            self.tensor(operation->outputs[0]).elementCount(), 0.0f);
    }

    // One external id per tensor, which is why value() can use tensor indices as ids.
    check(xnn_create_subgraph(static_cast<std::uint32_t>(count), 0, &self.subgraph), "a new graph");
    for (const auto& operation : self.graph.operations) self.define(operation);
    for (int index : self.external) {
        // Defines external tensors that no runtime operation reached, such as a model input read
        // only by a concatenation, so that they can still be bound; concatenation outputs stay
        // outside the subgraph.
        if (!concatenated[static_cast<std::size_t>(index)]) self.value(index);
    }
    // No thread pool is passed, so the runtime works on the calling thread.
    check(xnn_create_runtime_v2(self.subgraph, nullptr, 0, &self.runtime), "the graph");

    std::vector<xnn_external_value> values;
    for (int index : self.external) {
        if (concatenated[static_cast<std::size_t>(index)]) continue;
        const auto id = static_cast<std::uint32_t>(index);
        // Repeated indices in external would otherwise bind the same id twice.
        if (std::any_of(values.begin(), values.end(), [&](const auto& v) { return v.id == id; })) continue;
        values.push_back({id, self.buffers[static_cast<std::size_t>(index)].data()});
    }
    // Buffers are bound once here; run() only invokes the runtime, so the spans from input() and
    // output() stay valid for the runner's lifetime.
    check(xnn_setup_runtime(self.runtime, values.size(), values.data()), "the graph's buffers");
}

GraphRunner::~GraphRunner() = default;

std::size_t GraphRunner::inputCount() const { return implementation_->graph.inputs.size(); }
std::size_t GraphRunner::outputCount() const { return implementation_->graph.outputs.size(); }

// Writes go straight into the buffer the runtime reads; graph.inputs.at throws std::out_of_range
// for a bad index.
std::span<float> GraphRunner::input(std::size_t index) {
    return implementation_->buffers[static_cast<std::size_t>(implementation_->graph.inputs.at(index))];
}

std::span<const float> GraphRunner::output(std::size_t index) const {
    return implementation_->buffers[static_cast<std::size_t>(implementation_->graph.outputs.at(index))];
}

const Graph& GraphRunner::graph() const { return implementation_->graph; }

// An out-of-range index gives an empty span, and so does a tensor that never got a buffer (one
// that was not kept).
std::span<const float> GraphRunner::value(int index) const {
    const auto& buffers = implementation_->buffers;
    if (index < 0 || static_cast<std::size_t>(index) >= buffers.size()) return {};
    return buffers[static_cast<std::size_t>(index)];
}

const std::vector<int>& GraphRunner::inputShape(std::size_t index) const {
    return implementation_->tensor(implementation_->graph.inputs.at(index)).shape;
}

const std::vector<int>& GraphRunner::outputShape(std::size_t index) const {
    return implementation_->tensor(implementation_->graph.outputs.at(index)).shape;
}

void GraphRunner::run() {
    // Concatenations follow in graph order, so one that reads another concatenation's output finds
    // it already filled.
    check(xnn_invoke_runtime(implementation_->runtime), "the graph");
    for (const auto* operation : implementation_->concatenations) implementation_->concatenate(*operation);
}

}  // namespace vanto::nn
