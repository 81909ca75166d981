// The 8-bit runtime against the single-precision one on small graphs, its vector
// kernels against the portable ones, and the calibration files it is planned with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "Vision/Runtime/ActivationRanges.h"
#include "Vision/Runtime/GraphRunner.h"
#include "Vision/Runtime/Int8GraphRunner.h"
#include "Vision/Runtime/Int8Kernels.h"
#include "support/GraphBuilder.h"
#include "support/TemporaryDirectory.h"

namespace vanto::nn {
namespace {

using vanto::testing::GraphBuilder;

/// The vector kernel sets, with the name a test and its skip message give them.
struct VectorSet {
    int8::KernelSet set;
    const char* name;
};
constexpr VectorSet kVectorSets[] = {{int8::KernelSet::avx2, "Avx2"},
                                     {int8::KernelSet::avxVnni, "AvxVnni"},
                                     {int8::KernelSet::avx512Vnni, "Avx512Vnni"}};
// Lets GoogleTest print a parameter by its name instead of its bytes.
void PrintTo(const VectorSet& set, std::ostream* out) { *out << set.name; }

/// Always the portable kernels; the vector ones too where the processor runs them.
std::vector<const int8::Kernels*> kernelSets() {
    // Portable kernels come first and are always tested.
    std::vector<const int8::Kernels*> sets = {&int8::portableKernels()};
    for (const auto& vector : kVectorSets) {
        // A vector set is added only if the processor reports it can run it.
        if (int8::processorKernels().runs(vector.set)) sets.push_back(&int8::kernelsOf(vector.set));
    }
    return sets;
}

// Deterministic per seed; each byte is the low eight bits of one generator output.
std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

// The ranges plan the 8-bit run and the outputs are what that run is compared with.
struct Reference {
    ActivationRanges ranges;
    std::vector<std::vector<float>> outputs;
};

/// The single-precision run on the image (bytes / 255), and the ranges it gives.
Reference runReference(const Graph& graph, const std::vector<std::uint8_t>& image) {
    // All values are kept so that widen can read a range for intermediate tensors, not just
    // outputs.
    GraphRunner runner(graph, GraphRunner::KeptValues::all);
    // Byte 255 becomes 1.0 and 0 becomes 0.0; the 8-bit runner is given the raw bytes of the same
    // image.
    std::transform(image.begin(), image.end(), runner.input(0).begin(), [](std::uint8_t v) { return v / 255.0f; });
    runner.run();
    Reference result;
    // Calibration comes from this one image, the same one the 8-bit run is given.
    result.ranges.widen(runner);
    for (std::size_t i = 0; i < runner.outputCount(); ++i) {
        result.outputs.emplace_back(runner.output(i).begin(), runner.output(i).end());
    }
    return result;
}

std::vector<std::vector<float>> runInt8(const Graph& graph, const ActivationRanges& ranges,
                                        const std::vector<std::uint8_t>& image, const int8::Kernels& kernels) {
    Int8GraphRunner runner(graph, ranges, kernels);
    // EXPECT rather than ASSERT because the function returns a value; the copy assumes the sizes
    // agree.
    EXPECT_EQ(runner.input().size(), image.size());
    std::copy(image.begin(), image.end(), runner.input().begin());
    runner.run();
    std::vector<std::vector<float>> outputs;
    for (std::size_t i = 0; i < runner.outputCount(); ++i) {
        outputs.emplace_back(runner.output(i).begin(), runner.output(i).end());
    }
    return outputs;
}

/// Builds networks with the weights of a trained network's size: the sum over a filter
/// neither grows nor shrinks. Convolutions and depthwise convolutions use SAME padding.
struct NetworkBuilder : GraphBuilder {
    // Weights are multiplied by 1.7 / √fanIn; for a 3 × 3 filter over 3 channels the fan-in is 27
    // and the factor about 0.33.
    int scaled(int index, int fanIn) {
        for (auto& w : tensor(index).floats) w *= 1.7f / std::sqrt(static_cast<float>(fanIn));
        return index;
    }
    int conv(int in, int outChannels, int kernel, int stride, Activation activation) {
        const std::vector<int> shape = tensor(in).shape;
        // SAME output size is size / stride rounded up: 18 at stride 2 gives 9; only the height is
        // read, so inputs are taken as square.
        const int size = (shape[1] + stride - 1) / stride;
        // Filters are laid out outChannels × kernel × kernel × inChannels, so the fan-in is
        // kernel² × inChannels.
        const int filter = scaled(constant({outChannels, kernel, kernel, shape[3]}), kernel * kernel * shape[3]);
        const int bias = constant({outChannels});
        const int out = value({1, size, size, outChannels});
        auto& op = add(OperationKind::conv2d, {in, filter, bias}, out);
        op.samePadding = true;
        op.strideHeight = op.strideWidth = stride;
        op.activation = activation;
        return out;
    }
    int depthwise(int in, int kernel, int stride, Activation activation = Activation::relu6) {
        const std::vector<int> shape = tensor(in).shape;
        const int size = (shape[1] + stride - 1) / stride;
        // Each channel is filtered on its own, so the fan-in is just kernel².
        const int filter = scaled(constant({1, kernel, kernel, shape[3]}), kernel * kernel);
        const int bias = constant({shape[3]});
        const int out = value({1, size, size, shape[3]});
        auto& op = add(OperationKind::depthwiseConv2d, {in, filter, bias}, out);
        op.samePadding = true;
        op.strideHeight = op.strideWidth = stride;
        op.activation = activation;
        return out;
    }
    int binary(OperationKind kind, int a, int b) {
        // The result takes a's shape, so a and b are expected to match.
        const int out = value(tensor(a).shape);
        add(kind, {a, b}, out);
        return out;
    }
    /// PRELU with slopes in [0, 0.5).
    int prelu(int in) {
        const int slope = constant({1, 1, tensor(in).shape[3]});
        // The shift maps a slope of -1 to 0 and a slope of 1 to 0.5.
        for (auto& a : tensor(slope).floats) a = (a + 1) / 4;
        return binary(OperationKind::prelu, in, slope);
    }
};

/// A small network of the landmark model's kind: a strided 3 × 3 convolution on the
/// image, depthwise convolutions, 1 × 1 convolutions, a skip connection folded into
/// the convolution before it, a max pool, a separate addition, the spatial mean,
/// fully connected layers and the logistic function. Channel counts are not
/// multiples of the kernels' blocks; the widths are not multiples of their groups.
Graph mobileBlock(std::vector<int>& outputs) {
    NetworkBuilder b;
    const int image = b.value({1, 18, 18, 3});
    const int stem = b.conv(image, 20, 3, 2, Activation::relu6);        // 9 × 9 × 20
    const int spread = b.depthwise(stem, 3, 1);
    const int project = b.conv(spread, 24, 1, 1, Activation::none);     // 9 × 9 × 24
    const int skip = b.conv(stem, 24, 1, 1, Activation::none);
    const int sum = b.binary(OperationKind::add, skip, project);        // folded into `project`
    const int narrow = b.depthwise(sum, 5, 2);                          // 5 × 5 × 24
    // A 2 × 2 pool at stride 2 over 9 × 9 without SAME padding gives (9 - 2) / 2 + 1 = 4.
    const int pooled = b.value({1, 4, 4, 24});
    auto& pool = b.add(OperationKind::maxPool2d, {sum}, pooled);
    pool.filterHeight = pool.filterWidth = pool.strideHeight = pool.strideWidth = 2;
    const int cropped = b.depthwise(pooled, 3, 1);                      // 4 × 4 × 24
    const int wide = b.conv(narrow, 24, 3, 1, Activation::relu6);       // 5 × 5 × 24, unfolded
    const int shrunk = b.conv(wide, 24, 1, 1, Activation::none);
    const int fewer = b.value({1, 4, 4, 24});
    auto& second = b.add(OperationKind::maxPool2d, {shrunk}, fewer);
    // No stride is set here; the 4 × 4 output matches stride 1 over 5 × 5 without padding: (5 - 2)
    // / 1 + 1 = 4.
    second.filterHeight = second.filterWidth = 2;
    second.samePadding = false;
    const int merged = b.binary(OperationKind::add, cropped, fewer);    // an addition of its own
    // Axes 1 and 2 are height and width, so the mean leaves one value per channel.
    const int axes = b.integers({2}, {1, 2});
    const int mean = b.value({1, 24});
    b.add(OperationKind::mean, {merged, axes}, mean);
    const int weights = b.scaled(b.constant({5, 24}), 24);
    const int bias = b.constant({5});
    const int dense = b.value({1, 5});
    b.add(OperationKind::fullyConnected, {mean, weights, bias}, dense);
    const int score = b.value({1, 5});
    b.add(OperationKind::logistic, {dense}, score);
    const int flat = b.value({5});
    // Reshaping the pre-logistic values gives a second output that checks the fully connected
    // layer apart from the logistic.
    b.add(OperationKind::reshape, {dense}, flat);
    b.graph.inputs = {image};
    // merged is an intermediate tensor made an output as well; the refusal test removes its range.
    b.graph.outputs = {score, flat, merged};
    outputs = b.graph.outputs;
    return b.graph;
}

/// A small network of the palm detector's kind: PRELU after convolutions and additions,
/// a max pool widened to more channels by PAD and added to a strided branch, the coarse
/// features resized (in `resize`'s way) and added to the fine ones, and heads on both
/// scales reshaped and concatenated along the anchors. Every addition but the one of the
/// resized features folds into the convolution before it.
Graph palmBlock(const Operation& resize) {
    NetworkBuilder b;
    const int image = b.value({1, 20, 20, 3});
    // A 5 × 5 convolution at stride 2 with SAME padding takes 20 × 20 to 10 × 10.
    const int stem = b.prelu(b.conv(image, 16, 5, 2, Activation::none));                       // 10 × 10 × 16
    const int block = b.prelu(b.binary(
        OperationKind::add, stem, b.conv(b.depthwise(stem, 5, 1, Activation::none), 16, 1, 1, Activation::none)));
    // The strided branch comes first: its last convolution waits for the padded pool to fold
    // the addition in.
    const int strided = b.conv(b.depthwise(block, 5, 2, Activation::none), 32, 1, 1, Activation::none);
    // The 2 × 2 pool at stride 2 with SAME padding takes 10 × 10 to 5 × 5.
    const int pooled = b.value({1, 5, 5, 16});
    auto& pool = b.add(OperationKind::maxPool2d, {block}, pooled);
    pool.filterHeight = pool.filterWidth = pool.strideHeight = pool.strideWidth = 2;
    pool.samePadding = true;
    const int widened = b.value({1, 5, 5, 32});
    // The paddings are before/after pairs per dimension; only channels are padded, 6 before and 10
    // after, so 16 channels become 32 to match strided.
    b.add(OperationKind::pad, {pooled, b.integers({4, 2}, {0, 0, 0, 0, 0, 0, 6, 10})}, widened);
    const int coarse = b.prelu(b.binary(OperationKind::add, widened, strided));                 // 5 × 5 × 32
    const int upsampled = b.value({1, 10, 10, 32});
    // The integer tensor gives the target size, 10 × 10, doubling the 5 × 5 coarse features.
    Operation& up = b.add(OperationKind::resizeBilinear, {coarse, b.integers({2}, {10, 10})}, upsampled);
    up.alignCorners = resize.alignCorners;
    up.halfPixelCenters = resize.halfPixelCenters;
    const int lateral = b.prelu(b.conv(block, 32, 1, 1, Activation::none));
    const int fine = b.binary(OperationKind::add, upsampled, lateral);                          // 10 × 10 × 32
    // Each head is a 1 × 1 convolution to `values` channels, reshaped to one row per position: 10
    // × 10 gives 100 anchors and 5 × 5 gives 25.
    auto head = [&](int features, int values, std::vector<int> shape) {
        const int out = b.value(std::move(shape));
        b.add(OperationKind::reshape, {b.conv(features, values, 1, 1, Activation::none)}, out);
        return out;
    };
    const int boxes = b.value({1, 125, 6});
    // Concatenating along axis 1 stacks the anchors: 100 + 25 = 125 rows.
    b.add(OperationKind::concatenation, {head(fine, 6, {1, 100, 6}), head(coarse, 6, {1, 25, 6})}, boxes).axis = 1;
    const int scores = b.value({1, 125, 1});
    b.add(OperationKind::concatenation, {head(fine, 1, {1, 100, 1}), head(coarse, 1, {1, 25, 1})}, scores).axis = 1;
    b.graph.inputs = {image};
    b.graph.outputs = {boxes, scores};
    return b.graph;
}

/// Each output of the 8-bit run lies within 5% of the output's largest magnitude of the
/// single-precision one, and within 1% on average.
void expectCloseOutputs(const std::vector<std::vector<float>>& actual, const std::vector<std::vector<float>>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t o = 0; o < actual.size(); ++o) {
        ASSERT_EQ(actual[o].size(), expected[o].size());
        // If every expected value is zero, largest is 0 and the run must match exactly.
        float largest = 0;
        for (float v : expected[o]) largest = std::max(largest, std::fabs(v));
        double sum = 0;
        for (std::size_t i = 0; i < expected[o].size(); ++i) {
            EXPECT_NEAR(actual[o][i], expected[o][i], 0.05f * largest) << "output " << o << " at " << i;
            sum += std::fabs(actual[o][i] - expected[o][i]);
        }
        // The mean absolute error must stay under 1% of the largest magnitude.
        EXPECT_LT(sum / expected[o].size(), 0.01 * largest) << "output " << o;
    }
}

TEST(Int8GraphRunnerTest, SmallNetworkGivesTheSinglePrecisionResultsWithinAFewPercent) {
    std::vector<int> outputs;
    const Graph graph = mobileBlock(outputs);
    for (unsigned seed : {1u, 2u, 3u}) {
        // Each seed gets its own calibration from its own image.
        const auto image = randomBytes(18 * 18 * 3, seed);
        const auto reference = runReference(graph, image);
        for (const auto* kernels : kernelSets()) {
            SCOPED_TRACE(::testing::Message() << "image " << seed << ", kernels " << kernels->name);
            expectCloseOutputs(runInt8(graph, reference.ranges, image, *kernels), reference.outputs);
        }
    }
}

TEST(Int8GraphRunnerTest, PalmDetectorLikeNetworkGivesTheSinglePrecisionResultsWithinAFewPercent) {
    struct Case {
        const char* resize;
        bool alignCorners, halfPixelCenters;
    };
    for (const auto& c : {Case{"half-pixel centres", false, true}, Case{"aligned corners", true, false},
                          Case{"legacy", false, false}}) {
        Operation resize;
        resize.alignCorners = c.alignCorners;
        resize.halfPixelCenters = c.halfPixelCenters;
        const Graph graph = palmBlock(resize);
        {
            // This runner uses the constructor's default kernels and only serves to inspect the
            // planned steps.
            Int8GraphRunner runner(graph, runReference(graph, randomBytes(20 * 20 * 3, 9)).ranges);
            const auto steps = runner.timeSteps(1);
            // Only the addition of the resized features stays a step of its own, so exactly one
            // step name starts with ADD.
            EXPECT_EQ(std::count_if(steps.begin(), steps.end(), [](const auto& step) { return step.name.starts_with("ADD"); }),
                      1);
        }
        for (unsigned seed : {1u, 2u}) {
            const auto image = randomBytes(20 * 20 * 3, seed);
            const auto reference = runReference(graph, image);
            for (const auto* kernels : kernelSets()) {
                SCOPED_TRACE(::testing::Message() << c.resize << ", image " << seed << ", kernels " << kernels->name);
                expectCloseOutputs(runInt8(graph, reference.ranges, image, *kernels), reference.outputs);
            }
        }
    }
}

/// Each vector set against the portable one; the sets this processor cannot run are skipped.
class VectorKernelsTest : public ::testing::TestWithParam<VectorSet> {
protected:
    void SetUp() override {
        // Skipping in SetUp means no test body of the suite runs on an unsupported set.
        if (!int8::processorKernels().runs(GetParam().set)) {
            GTEST_SKIP() << "this processor cannot run the " << GetParam().name
                         << " kernels (or the system does not save their registers)";
        }
    }
    const int8::Kernels& kernels() const { return int8::kernelsOf(GetParam().set); }
};

/// A square window of `kernel` at `stride` over height × width × channels, padded to
/// keep the size (unevenly where the padding is odd) when `same`, else not at all.
template <class Arguments>
void placeWindows(Arguments& a, int height, int width, int channels, int kernel, int stride, bool same) {
    // SAME gives size / stride rounded up; otherwise (size - kernel) / stride + 1. For 14 at
    // kernel 3, stride 2 and SAME, that is 7.
    const auto outputSize = [&](int size) { return same ? (size + stride - 1) / stride : (size - kernel) / stride + 1; };
    const auto padding = [&](int size) {
        // The total padding for that case is (7 - 1) × 2 + 3 - 14 = 1, and halving puts 0 at the
        // top or left, leaving the odd row to the far side; max keeps it from going negative.
        return same ? std::max((outputSize(size) - 1) * stride + kernel - size, 0) / 2 : 0;
    };
    a.inputHeight = height;
    a.inputWidth = width;
    a.channels = channels;
    a.outputHeight = outputSize(height);
    a.outputWidth = outputSize(width);
    a.kernelHeight = a.kernelWidth = kernel;
    a.strideHeight = a.strideWidth = stride;
    a.padTop = padding(height);
    a.padLeft = padding(width);
}

/// Per-output bias, scale and offset for a matrix product over `depth` (padded outputs):
/// the sums spread around 20 to 60 bytes, so most results are rounded, few clamped.
struct Requantization {
    std::vector<std::int32_t> bias;
    std::vector<float> scale, offset;

    Requantization(int padded, int depth, std::mt19937& generator) : bias(padded), scale(padded), offset(padded) {
        // Sums over depth products grow about as √depth; for depth 64 the unit is 64 / (8 × 255 ×
        // 128) ≈ 2.45e-4.
        const float unit = 64.0f / (std::sqrt(static_cast<float>(depth)) * 255.0f * 128.0f);
        for (int n = 0; n < padded; ++n) {
            // Biases fall in [-10000, 9999].
            bias[n] = static_cast<std::int32_t>(generator() % 20000) - 10000;
            // Scales vary from 0.5 to just under 1.5 times the unit, so outputs differ in scale.
            scale[n] = unit * (0.5f + static_cast<float>(generator() % 1000) * 1e-3f);
            // Offsets are whole bytes from 0 to 255.
            offset[n] = static_cast<float>(generator() % 256);
        }
    }
    void applyTo(int8::MatrixArguments& a) const {
        a.bias = bias.data();
        a.scale = scale.data();
        a.offset = offset.data();
    }
};

TEST_P(VectorKernelsTest, MatrixProductGivesThePortableBytes) {
    const auto& fast = kernels();
    std::mt19937 generator(5);
    struct MatrixCase {
        int rows, depth, outputs;
        bool residual;
        float minimum, maximum;
        bool extremes;  // only the bytes at both ends: two products in a row far beyond 16 bits
    };
    // Each case gives rows, depth, outputs, residual, the clamp limits and whether only extreme
    // bytes are used.
    const MatrixCase cases[] = {
        {1, 4, 1, false, 3, 250, false},     {13, 28, 24, false, 0, 255, false},  {30, 64, 40, true, 3, 250, false},
        {49, 112, 70, true, 0, 255, false},  {17, 16, 16, false, 128, 255, false}, {5, 12, 33, true, 0, 100, false},
        {7, 36, 8, false, 0, 255, false},    {3, 100, 9, true, 20, 235, false},    {2, 260, 17, false, 0, 255, false},
        {11, 1152, 48, true, 0, 255, true},  {4, 8, 16, false, 0, 255, true},     {9, 20, 5, true, 0, 255, true},
        {20, 16, 64, true, 0, 255, false},   {26, 76, 32, false, 0, 255, true},
        // Limits between bytes (as fused activations give), halves among them: rounded as the values are.
        {30, 64, 40, true, 3.5f, 200.5f, false}, {13, 28, 24, false, 2.5f, 96.3f, false},
        {8, 16, 9, true, 0.4f, 254.6f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "matrix " << c.rows << "x" << c.depth << " -> " << c.outputs
                                          << (c.residual ? " with residual" : "") << (c.extremes ? ", extremes" : "")
                                          << ", limits " << c.minimum << "-" << c.maximum);
        // Outputs are padded to a multiple of 16: 33 becomes 48 and 1 becomes 16; weights and
        // requantization cover the padded count.
        const int padded = (c.outputs + 15) / 16 * 16;
        // Seeds come from the case generator, so each buffer differs but the whole run is
        // reproducible.
        auto input = randomBytes(static_cast<std::size_t>(c.rows) * c.depth, generator());
        auto weightBytes = randomBytes(static_cast<std::size_t>(padded) * c.depth, generator());
        if (c.extremes) {
            for (auto& byte : input) byte = (byte & 1) ? 255 - (byte & 2) / 2 : (byte & 2) / 2;  // 0, 1, 254, 255
            // Odd bytes become 127 or 126 and even ones 128 or 129, which as signed bytes are -128
            // and -127: weights at both ends.
            for (auto& byte : weightBytes) byte = (byte & 1) ? 127 - (byte & 2) / 2 : 128 + (byte & 2) / 2;
        }
        // Bytes 128 to 255 become -128 to -1.
        const std::vector<std::int8_t> weights(weightBytes.begin(), weightBytes.end());
        const auto residual = randomBytes(static_cast<std::size_t>(c.rows) * c.outputs, generator());
        const Requantization requantization(padded, c.depth, generator);
        int8::MatrixArguments a;
        a.input = input.data();
        a.rows = c.rows;
        a.depth = c.depth;
        a.weights = weights.data();
        a.outputs = c.outputs;
        requantization.applyTo(a);
        a.minimum = c.minimum;
        a.maximum = c.maximum;
        a.residual = c.residual ? residual.data() : nullptr;
        a.residualScale = 0.7f;
        // Both buffers start as the same 0xaa pattern with 64 spare bytes, so any write past rows
        // × outputs shows as a difference.
        std::vector<std::uint8_t> expected(residual.size() + 64, 0xaa), actual(expected);
        a.output = expected.data();
        // The portable kernel writes the expected bytes; the only argument that changes before the
        // vector run is the output pointer.
        int8::portableKernels().matrix(a);
        a.output = actual.data();
        fast.matrix(a);
        EXPECT_EQ(actual, expected);  // the bytes after the output stay untouched too
    }
}

TEST_P(VectorKernelsTest, ConvolutionOverWindowsGivesThePortableBytes) {
    const auto& fast = kernels();
    std::mt19937 generator(9);
    struct ConvolutionCase {
        int height, width, channels, kernel, stride;
        bool same;  // padded to keep the size (unevenly where the padding is odd); else none
        int outputs;
        bool residual;
        std::uint8_t padByte;
    };
    const ConvolutionCase cases[] = {
        // The first convolutions of the networks on a picture's three channels, smaller.
        {14, 14, 3, 3, 2, true, 24, false, 128}, {12, 12, 3, 5, 2, true, 32, false, 0},
        {30, 31, 3, 3, 2, true, 24, false, 128}, {20, 26, 3, 5, 2, true, 32, false, 0},  // most windows inside
        {11, 13, 3, 3, 2, true, 24, false, 255}, {9, 7, 3, 5, 2, true, 32, true, 17},
        {10, 10, 3, 3, 1, true, 16, false, 3},   {8, 9, 3, 5, 1, false, 40, false, 200},
        {13, 5, 1, 5, 2, true, 8, false, 90},    {7, 11, 4, 3, 2, true, 17, false, 60},
        {6, 6, 5, 3, 1, true, 24, true, 1},      // window rows of 16 bytes and less
        {9, 9, 6, 3, 2, true, 24, false, 128},   {7, 8, 16, 2, 2, false, 33, false, 5},  // and longer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "convolution " << c.height << "x" << c.width << "x" << c.channels << " k"
                                          << c.kernel << " s" << c.stride << (c.same ? " same" : " valid") << " -> "
                                          << c.outputs << (c.residual ? " with residual" : "") << ", pad byte "
                                          << int{c.padByte});
        int8::ConvolutionArguments a;
        placeWindows(a, c.height, c.width, c.channels, c.kernel, c.stride, c.same);
        a.padByte = c.padByte;
        const int rows = a.outputHeight * a.outputWidth;
        // The window depth is rounded up to a multiple of 4: 3 × 3 × 3 = 27 becomes 28, and 5 × 5
        // × 3 = 75 becomes 76.
        const int depth = (c.kernel * c.kernel * c.channels + 3) / 4 * 4;
        const int padded = (c.outputs + 15) / 16 * 16;
        // The image is read up to 16 bytes past its end.
        const auto input = randomBytes(static_cast<std::size_t>(c.height) * c.width * c.channels + 16, generator());
        const auto weightBytes = randomBytes(static_cast<std::size_t>(padded) * depth, generator());
        const std::vector<std::int8_t> weights(weightBytes.begin(), weightBytes.end());
        const auto residual = randomBytes(static_cast<std::size_t>(rows) * c.outputs, generator());
        const Requantization requantization(padded, depth, generator);
        auto& m = a.matrix;
        m.input = input.data();
        m.rows = rows;
        m.depth = depth;
        m.weights = weights.data();
        m.outputs = c.outputs;
        requantization.applyTo(m);
        // Fixed limits of 2 and 250 make both ends clamp.
        m.minimum = 2;
        m.maximum = 250;
        m.residual = c.residual ? residual.data() : nullptr;
        m.residualScale = 0.7f;
        // Both runs share this scratch, sized by the library for these arguments.
        std::vector<std::uint8_t> scratch(int8::convolutionScratchBytes(a));
        a.scratch = scratch.data();
        std::vector<std::uint8_t> expected(residual.size() + 64, 0xaa), actual(expected);
        m.output = expected.data();
        int8::portableKernels().convolution(a);
        m.output = actual.data();
        fast.convolution(a);
        EXPECT_EQ(actual, expected);  // the bytes after the output stay untouched too
    }
}

TEST_P(VectorKernelsTest, DepthwiseConvolutionGivesThePortableBytes) {
    const auto& fast = kernels();
    std::mt19937 generator(7);
    struct DepthwiseCase {
        int height, width, channels, kernel, stride;
        bool same;  // padded to keep the size (unevenly where the padding is odd); else none
        float minimum, maximum;
        float zeroPoint = 37;  // at either end, every input lies on one side of it
    };
    // Cases without a fourth limit use the default zero point of 37; the others set 255 or 0.
    const DepthwiseCase cases[] = {
        {9, 9, 20, 3, 1, true, 0, 240},      {10, 10, 24, 3, 2, true, 0, 255, 255}, {15, 15, 40, 5, 1, true, 0, 240},
        {14, 14, 16, 5, 2, true, 37, 200, 0}, {3, 3, 7, 3, 1, true, 0, 240},        {6, 6, 8, 4, 1, true, 0, 240},
        {12, 9, 13, 3, 2, false, 0, 255},    {8, 17, 3, 5, 1, true, 0, 255, 0},     {5, 30, 33, 5, 2, true, 10, 245},
        {16, 11, 9, 3, 1, false, 0, 255},    {21, 21, 24, 5, 2, false, 0, 128, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "depthwise " << c.height << "x" << c.width << "x" << c.channels << " k"
                                          << c.kernel << " s" << c.stride << (c.same ? " same" : " valid")
                                          << ", zero point " << c.zeroPoint);
        const auto input = randomBytes(static_cast<std::size_t>(c.height) * c.width * c.channels, generator());
        // The weights hold kernel² values per channel, with 16 extra values past the last channel.
        auto weights = vanto::testing::randomValues(static_cast<std::size_t>(c.kernel) * c.kernel * c.channels + 16,
                                                    generator(), -3.0f, 3.0f);
        auto bias = vanto::testing::randomValues(static_cast<std::size_t>(c.channels) + 16, generator(), 0.0f, 255.0f);
        int8::DepthwiseArguments a;
        a.input = input.data();
        placeWindows(a, c.height, c.width, c.channels, c.kernel, c.stride, c.same);
        a.inputZeroPoint = c.zeroPoint;
        a.weights = weights.data();
        a.bias = bias.data();
        a.minimum = c.minimum;
        a.maximum = c.maximum;
        // The scratch is the size the library asks for, plus 16 floats.
        std::vector<float> scratch(int8::depthwiseScratchFloats(a) + 16);
        a.scratch = scratch.data();
        std::vector<std::uint8_t> expected(
            static_cast<std::size_t>(a.outputHeight) * a.outputWidth * c.channels + 64, 0xaa),
            actual(expected);
        a.output = expected.data();
        int8::portableKernels().depthwise(a);
        a.output = actual.data();
        fast.depthwise(a);
        EXPECT_EQ(actual, expected);
    }
}

TEST_P(VectorKernelsTest, PreluGivesThePortableBytes) {
    const auto& fast = kernels();
    std::mt19937 generator(11);
    struct PreluCase {
        int pixels, channels;
        float inputZeroPoint, scale, outputZeroPoint;
    };
    const PreluCase cases[] = {
        {50, 32, 131, 0.8f, 60}, {9, 64, 0, 1.7f, 0}, {13, 5, 255, 0.05f, 200}, {7, 43, 77, 1.0f, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "prelu " << c.pixels << "x" << c.channels << ", zero point "
                                          << c.inputZeroPoint);
        const auto input = randomBytes(static_cast<std::size_t>(c.pixels) * c.channels, generator());
        // Slopes of both signs and beyond one, so both sides of zero round and clamp.
        const auto slopes = vanto::testing::randomValues(static_cast<std::size_t>(c.channels) + 16, generator(),
                                                         -2.0f, 3.0f);
        int8::PreluArguments a;
        a.input = input.data();
        a.pixels = static_cast<std::size_t>(c.pixels);
        a.channels = c.channels;
        a.inputZeroPoint = c.inputZeroPoint;
        a.scale = c.scale;
        a.slopes = slopes.data();
        a.outputZeroPoint = c.outputZeroPoint;
        // The output has one byte per input byte, followed by 64 sentinel bytes.
        std::vector<std::uint8_t> expected(input.size() + 64, 0xaa), actual(expected);
        a.output = expected.data();
        int8::portableKernels().prelu(a);
        a.output = actual.data();
        fast.prelu(a);
        EXPECT_EQ(actual, expected);
    }
}

// One suite instance per vector set, named after the set.
INSTANTIATE_TEST_SUITE_P(Int8Kernels, VectorKernelsTest, ::testing::ValuesIn(kVectorSets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Int8KernelsTest, TheRequestedSetRunsWhereTheProcessorRunsIt) {
    using int8::KernelSet;
    // Three capability flags; each processor is named after the best set its flags allow.
    const int8::ProcessorKernels none, avx2{true, false, false}, avxVnni{true, true, false}, all{true, true, true};
    struct Case {
        const char* requested;
        int8::ProcessorKernels processor;
        KernelSet chosen;
        bool noted;
    };
    // An empty request picks the best runnable set; a named set is used if it can run, and
    // otherwise the best runnable one is used, with a note. Unknown names, including "AVX2" and "
    // avx2" (neither is matched), fall back the same way.
    const Case cases[] = {
        {"", none, KernelSet::portable, false},          {"", avx2, KernelSet::avx2, false},
        {"", avxVnni, KernelSet::avxVnni, false},        {"", all, KernelSet::avx512Vnni, false},
        {"portable", all, KernelSet::portable, false},   {"portable", none, KernelSet::portable, false},
        {"avx2", all, KernelSet::avx2, false},           {"avx2", none, KernelSet::portable, true},
        {"avx-vnni", all, KernelSet::avxVnni, false},    {"avx-vnni", avx2, KernelSet::avx2, true},
        {"avx512", all, KernelSet::avx512Vnni, false},   {"avx512", avxVnni, KernelSet::avxVnni, true},
        {"avx512", avx2, KernelSet::avx2, true},         {"AVX2", avx2, KernelSet::avx2, true},
        {"fast", all, KernelSet::avx512Vnni, true},      {" avx2", none, KernelSet::portable, true},
    };
    for (const auto& c : cases) {
        const auto choice = int8::chooseKernels(c.requested, c.processor);
        EXPECT_EQ(choice.set, c.chosen) << '"' << c.requested << '"';
        // A note is written exactly when the request was not taken as given.
        EXPECT_EQ(!choice.note.empty(), c.noted) << '"' << c.requested << "\": " << choice.note;
    }
}

TEST(Int8GraphRunnerTest, GraphsWithoutAnEightBitFormAreRefused) {
    // Runs the float graph on the input it was built with, to get ranges for every tensor.
    auto calibrated = [](const Graph& graph) {
        GraphRunner runner(graph, GraphRunner::KeptValues::all);
        runner.run();
        ActivationRanges ranges;
        ranges.widen(runner);
        return ranges;
    };
    {
        GraphBuilder b;  // a constant added to the image: an addition needs two computed byte tensors
        const int in = b.value({1, 4, 4, 3});
        const int offset = b.constant({1, 4, 4, 3});
        const int out = b.value({1, 4, 4, 3});
        b.add(OperationKind::add, {in, offset}, out);
        b.graph.inputs = {in};
        b.graph.outputs = {out};
        // The addition's second operand is a constant, not a computed byte tensor, so the graph is
        // refused.
        EXPECT_THROW(Int8GraphRunner(b.graph, calibrated(b.graph)), ModelError);
    }
    {
        GraphBuilder b;  // integers where the weights belong, as a damaged model may have them
        const int in = b.value({1, 4, 4, 2});
        const int filter = b.integers({3, 1, 1, 2}, {1, 2, 3, 4, 5, 6});
        const int out = b.value({1, 4, 4, 3});
        b.add(OperationKind::conv2d, {in, filter}, out);
        b.graph.inputs = {in};
        b.graph.outputs = {out};
        ActivationRanges ranges;
        ranges.ranges[b.graph.tensors[out].name] = {-1.0f, 1.0f};
        EXPECT_THROW(Int8GraphRunner(b.graph, ranges), ModelError);
    }
    {
        GraphBuilder b;  // a depth multiplier
        const int in = b.value({1, 4, 4, 2});
        const int filter = b.constant({1, 3, 3, 4});
        const int bias = b.constant({4});
        const int out = b.value({1, 4, 4, 4});
        auto& op = b.add(OperationKind::depthwiseConv2d, {in, filter, bias}, out);
        // A multiplier of 2 takes 2 channels to 4; the 8-bit runner refuses it.
        op.depthMultiplier = 2;
        op.samePadding = true;
        b.graph.inputs = {in};
        b.graph.outputs = {out};
        EXPECT_THROW(Int8GraphRunner(b.graph, calibrated(b.graph)), ModelError);
    }
    {
        std::vector<int> outputs;
        const Graph graph = mobileBlock(outputs);
        auto ranges = calibrated(graph);
        // Removing the range of merged, an intermediate tensor that is also an output, must be
        // reported by name in the error.
        ranges.ranges.erase(graph.tensors[static_cast<std::size_t>(outputs[2])].name);
        try {
            Int8GraphRunner runner(graph, ranges);
            // Reaching this line means the constructor accepted the graph.
            FAIL() << "no error";
        } catch (const ModelError& error) {
            EXPECT_NE(std::string(error.what()).find("no calibrated range"), std::string::npos) << error.what();
        }
    }
}

TEST(ActivationRangesTest, FilesRoundTripAndBadOnesAreRefused) {
    testing::TemporaryDirectory directory;
    ActivationRanges ranges;
    ranges.modelSha256 = "00ff";
    // A value just above 3 checks that floats are written with enough digits to read back exactly.
    ranges.ranges["a/b"] = {-1.25f, 3.0000002f};
    // Quotes in a tensor name must survive the round trip through JSON.
    ranges.ranges["quoted \"name\""] = {0.0f, 6.0f};
    writeActivationRanges(directory / "model.ranges.json", ranges);
    EXPECT_EQ(readActivationRanges(directory / "model.ranges.json"), ranges);

    // Each text is wrong in one way: unparsable, no model, a range whose ends are reversed, three
    // numbers, or a string for a number.
    const std::pair<const char*, const char*> bad[] = {
        {"not json", "{"},
        {"no model", R"({"ranges": {}})"},
        {"reversed", R"({"model": "x", "ranges": {"t": [2, 1]}})"},
        {"three numbers", R"({"model": "x", "ranges": {"t": [0, 1, 2]}})"},
        {"text", R"({"model": "x", "ranges": {"t": ["0", 1]}})"},
    };
    for (const auto& [what, text] : bad) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is read.
        std::ofstream(directory / "bad.json") << text;
        EXPECT_THROW(readActivationRanges(directory / "bad.json"), ModelError) << what;
    }
    // A missing file is refused with the same error type as a malformed one.
    EXPECT_THROW(readActivationRanges(directory / "absent.json"), ModelError);
}

}  // namespace
}  // namespace vanto::nn
