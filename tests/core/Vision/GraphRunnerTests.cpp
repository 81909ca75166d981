// Each operation of the CPU runtime against a plain reference on tiny inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "Vision/Runtime/CpuFeatures.h"
#include "Vision/Runtime/GraphRunner.h"
#include "Vision/Runtime/ImageSampling.h"
#include "support/GraphBuilder.h"

namespace vanto::nn {
namespace {

using Builder = testing::GraphBuilder;
using testing::randomValues;

/// Runs the graph with random inputs; returns the inputs used and the first output.
std::pair<std::vector<std::vector<float>>, std::vector<float>> run(Graph graph) {
    // The graph is taken by value and moved into the runner, so the caller's builder keeps its own
    // graph and can still read its constants afterwards.
    GraphRunner runner(std::move(graph));
    std::vector<std::vector<float>> inputs;
    for (std::size_t i = 0; i < runner.inputCount(); ++i) {
        // Each input gets its own seed (100 for the first, 101 for the second), so every run of
        // the test sees the same values and two inputs of equal size still differ.
        auto values = randomValues(runner.input(i).size(), 100 + static_cast<unsigned>(i));
        // The values are written into the runner's input buffer and also kept, so the reference
        // computation works on exactly what the runner saw.
        std::copy(values.begin(), values.end(), runner.input(i).begin());
        inputs.push_back(values);
    }
    runner.run();
    // Only the first output is returned; every graph in these tests declares a single output.
    auto output = runner.output(0);
    return {inputs, std::vector<float>(output.begin(), output.end())};
}

void expectNear(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // The tolerance grows with the expected magnitude: 1e-4 for an expected 0, and 1.1e-3 for
        // an expected 10.
        ASSERT_NEAR(actual[i], expected[i], 1e-4f * (1.0f + std::fabs(expected[i]))) << "at " << i;
    }
}

/// TensorFlow's SAME padding before the data (the odd extra goes after).
int padBefore(int in, int out, int stride, int kernel) {
    // The total padding is what the last window needs beyond the input, and the smaller half goes
    // first. For input 6, output 3, stride 2 and kernel 3 this is 2·2+3−6 = 1, so 0 before and 1
    // after. For input 8, output 4, stride 2 and kernel 5 it is 3, so 1 before and 2 after. The
    // max with 0 keeps a negative need from becoming negative padding.
    return std::max((out - 1) * stride + kernel - in, 0) / 2;
}

// Reference form of the activation fused into an operation, applied after the bias and the
// weighted sum.
float clampTo(float value, Activation activation) {
    switch (activation) {
        case Activation::relu: return std::max(value, 0.0f);
        case Activation::relu6: return std::clamp(value, 0.0f, 6.0f);
        case Activation::reluMinus1To1: return std::clamp(value, -1.0f, 1.0f);
        case Activation::none: return value;
    }
    // Reached only if `activation` holds a value outside the four enumerators.
    return value;
}

// `size` is the side of a square input. The depthwise cases keep `outChannels` equal to
// `channels`, because the depthwise reference reads input channel `oc` for output channel `oc`.
struct ConvCase {
    bool depthwise;
    int size, channels, outChannels, kernel, stride;
    bool same;
    Activation activation;
};

TEST(GraphRunnerTest, ConvolutionsMatchReferenceWithUnevenSamePadding) {
    const ConvCase cases[] = {
        {false, 6, 3, 4, 3, 2, true, Activation::relu6},   // padding 0 before, 1 after
        {false, 7, 2, 3, 3, 2, true, Activation::none},    // padding 1 and 1
        {false, 5, 4, 2, 1, 1, false, Activation::relu},
        {true, 8, 3, 3, 5, 2, true, Activation::none},     // padding 1 before, 2 after
        {true, 5, 4, 4, 3, 1, true, Activation::relu6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.depthwise ? "depthwise " : "conv ") << c.size << " k" << c.kernel << " s"
                                        << c.stride);
        // SAME gives ceil(size / stride), so 6 with stride 2 gives 3 and 7 with stride 2 gives 4.
        // VALID counts whole windows, so 5 with kernel 1 and stride 1 gives 5.
        const int outSize = c.same ? (c.size + c.stride - 1) / c.stride : (c.size - c.kernel) / c.stride + 1;
        Builder b;
        const int in = b.value({1, c.size, c.size, c.channels});
        // Filter layouts: [out, kernelHeight, kernelWidth, in] for conv2d and [1, kernelHeight,
        // kernelWidth, channels] for depthwise.
        const int filter = c.depthwise ? b.constant({1, c.kernel, c.kernel, c.channels})
                                       : b.constant({c.outChannels, c.kernel, c.kernel, c.channels});
        const int bias = b.constant({c.outChannels});
        const int out = b.value({1, outSize, outSize, c.outChannels});
        auto& op = b.add(c.depthwise ? OperationKind::depthwiseConv2d : OperationKind::conv2d, {in, filter, bias}, out);
        op.samePadding = c.same;
        op.strideHeight = op.strideWidth = c.stride;
        op.activation = c.activation;
        b.graph.inputs = {in};
        b.graph.outputs = {out};
        // The constants are read from the builder so the reference uses the same weights and
        // biases the runner gets.
        const auto weights = b.data(filter);
        const auto biases = b.data(bias);
        auto [inputs, actual] = run(b.graph);
        const auto& x = inputs[0];

        // With VALID padding every window lies wholly inside the input, so no offset is needed.
        const int pad = c.same ? padBefore(c.size, outSize, c.stride, c.kernel) : 0;
        std::vector<float> expected;
        for (int oy = 0; oy < outSize; ++oy) {
            for (int ox = 0; ox < outSize; ++ox) {
                for (int oc = 0; oc < c.outChannels; ++oc) {
                    float sum = biases[oc];
                    for (int ky = 0; ky < c.kernel; ++ky) {
                        for (int kx = 0; kx < c.kernel; ++kx) {
                            // An output position maps back to an input position, offset by the
                            // padding. With pad 1, oy 0 and ky 0, iy is −1, and the next line
                            // skips it: padded samples count as zero.
                            const int iy = oy * c.stride + ky - pad;
                            const int ix = ox * c.stride + kx - pad;
                            if (iy < 0 || ix < 0 || iy >= c.size || ix >= c.size) continue;
                            if (c.depthwise) {
                                // NHWC indexing with batch 1: (row · width + column) · channels +
                                // channel.
                                sum += x[(iy * c.size + ix) * c.channels + oc] *
                                       weights[(ky * c.kernel + kx) * c.channels + oc];
                            } else {
                                for (int ic = 0; ic < c.channels; ++ic) {
                                    sum += x[(iy * c.size + ix) * c.channels + ic] *
                                           weights[((oc * c.kernel + ky) * c.kernel + kx) * c.channels + ic];
                                }
                            }
                        }
                    }
                    // Expected values are pushed in NHWC order (row, then column, then channel) to
                    // match the runner's flat output.
                    expected.push_back(clampTo(sum, c.activation));
                }
            }
        }
        expectNear(actual, expected);
    }
}

TEST(GraphRunnerTest, PoolingMeanAndFullyConnectedMatchReference) {
    {
        Builder b;
        const int in = b.value({1, 4, 4, 2});
        const int out = b.value({1, 2, 2, 2});
        auto& op = b.add(OperationKind::maxPool2d, {in}, out);
        op.samePadding = true;
        // A 2×2 window with stride 2 on a 4×4 input gives a 2×2 output. SAME padding here is
        // padBefore(4, 2, 2, 2) = 0, so every window lies inside the input.
        op.strideHeight = op.strideWidth = op.filterHeight = op.filterWidth = 2;
        b.graph.inputs = {in};
        b.graph.outputs = {out};
        auto [inputs, actual] = run(b.graph);
        std::vector<float> expected;
        for (int oy = 0; oy < 2; ++oy)
            for (int ox = 0; ox < 2; ++ox)
                for (int ch = 0; ch < 2; ++ch) {
                    // Starting at −infinity lets any input value win the first comparison.
                    float best = -std::numeric_limits<float>::infinity();
                    for (int k = 0; k < 4; ++k) {
                        // k walks the 2×2 window, with k / 2 the row and k % 2 the column. For
                        // example oy 1, ox 0, k 3 reads input row 3, column 1.
                        best = std::max(best, inputs[0][((2 * oy + k / 2) * 4 + 2 * ox + k % 2) * 2 + ch]);
                    }
                    expected.push_back(best);
                }
        expectNear(actual, expected);
    }
    {
        // MEAN over height and width, then a fully connected layer and the logistic function.
        Builder b;
        const int in = b.value({1, 3, 3, 4});
        // The axes 1 and 2 are height and width in NHWC, so the mean keeps only batch and
        // channels, giving the {1, 4} shape.
        const int axes = b.integers({2}, {1, 2});
        const int mean = b.value({1, 4});
        const int weights = b.constant({2, 4});
        const int bias = b.constant({2});
        const int dense = b.value({1, 2});
        const int out = b.value({1, 2});
        b.add(OperationKind::mean, {in, axes}, mean);
        b.add(OperationKind::fullyConnected, {mean, weights, bias}, dense);
        b.add(OperationKind::logistic, {dense}, out);
        b.graph.inputs = {in};
        b.graph.outputs = {out};
        const auto w = b.data(weights);
        const auto bs = b.data(bias);
        auto [inputs, actual] = run(b.graph);
        std::vector<float> averages(4, 0.0f);
        for (int i = 0; i < 9; ++i)
            for (int ch = 0; ch < 4; ++ch) averages[ch] += inputs[0][i * 4 + ch] / 9.0f;
        std::vector<float> expected;
        for (int o = 0; o < 2; ++o) {
            float sum = bs[o];
            // Fully connected weights are [outputs, inputs] in row-major order.
            for (int i = 0; i < 4; ++i) sum += w[o * 4 + i] * averages[i];
            expected.push_back(1.0f / (1.0f + std::exp(-sum)));
        }
        expectNear(actual, expected);
    }
}

TEST(GraphRunnerTest, ElementwiseAndShapeOperationsMatchReference) {
    // PRELU, then ADD with a second input, then channel PAD, then RESHAPE.
    Builder b;
    const int in = b.value({1, 2, 2, 3});
    const int other = b.value({1, 2, 2, 3});
    // One slope per channel, broadcast over every pixel.
    const int slope = b.constant({1, 1, 3});
    const int prelu = b.value({1, 2, 2, 3});
    const int sum = b.value({1, 2, 2, 3});
    // One (before, after) pair per dimension. Only the last pair, (0, 2), pads: it appends two
    // channels, taking 3 to 5.
    const int paddings = b.integers({4, 2}, {0, 0, 0, 0, 0, 0, 0, 2});
    const int padded = b.value({1, 2, 2, 5});
    // Reshape keeps the flat element order, so the expected values are just the padded tensor in
    // NHWC order.
    const int out = b.value({1, 4, 5});
    b.add(OperationKind::prelu, {in, slope}, prelu);
    // The add clamps its sum to [−1, 1].
    b.add(OperationKind::add, {prelu, other}, sum).activation = Activation::reluMinus1To1;
    b.add(OperationKind::pad, {sum, paddings}, padded);
    b.add(OperationKind::reshape, {padded}, out);
    b.graph.inputs = {in, other};
    b.graph.outputs = {out};
    const auto a = b.data(slope);
    auto [inputs, actual] = run(b.graph);
    std::vector<float> expected;
    for (int pixel = 0; pixel < 4; ++pixel) {
        for (int ch = 0; ch < 5; ++ch) {
            // The two channels added by the pad are zero.
            if (ch >= 3) {
                expected.push_back(0.0f);
                continue;
            }
            const float x = inputs[0][pixel * 3 + ch];
            // PReLU passes non-negative values through and multiplies negative ones by their
            // channel's slope.
            const float p = x >= 0 ? x : x * a[ch];
            expected.push_back(std::clamp(p + inputs[1][pixel * 3 + ch], -1.0f, 1.0f));
        }
    }
    expectNear(actual, expected);
}

TEST(GraphRunnerTest, ResizeBilinearWithHalfPixelCentresMatchesReference) {
    Builder b;
    const int in = b.value({1, 3, 3, 2});
    const int size = b.integers({2}, {6, 6});
    const int out = b.value({1, 6, 6, 2});
    b.add(OperationKind::resizeBilinear, {in, size}, out).halfPixelCenters = true;
    b.graph.inputs = {in};
    b.graph.outputs = {out};
    auto [inputs, actual] = run(b.graph);
    const auto& x = inputs[0];
    // Indices are clamped into 0..2, so neighbours beyond the 3×3 input repeat the edge pixel.
    auto at = [&](int y, int xx, int ch) { return x[(std::clamp(y, 0, 2) * 3 + std::clamp(xx, 0, 2)) * 2 + ch]; };
    std::vector<float> expected;
    for (int oy = 0; oy < 6; ++oy)
        for (int ox = 0; ox < 6; ++ox)
            for (int ch = 0; ch < 2; ++ch) {
                // Half-pixel centres map output o to (o + 0.5) · (3 / 6) − 0.5. Output 3 maps to
                // 1.25, giving y0 1 and weight 0.25. Output 0 maps to −0.25, which is clamped to
                // 0.
                const float sy = std::max((oy + 0.5f) * 0.5f - 0.5f, 0.0f);
                const float sx = std::max((ox + 0.5f) * 0.5f - 0.5f, 0.0f);
                // Truncation equals floor here because the max above keeps the coordinates
                // non-negative.
                const int y0 = static_cast<int>(sy), x0 = static_cast<int>(sx);
                const float fy = sy - y0, fx = sx - x0;
                // At the far edge, output 5 maps to 2.25: y0 is 2 and y0 + 1 is clamped back to 2
                // by `at`.
                expected.push_back((1 - fy) * ((1 - fx) * at(y0, x0, ch) + fx * at(y0, x0 + 1, ch)) +
                                   fy * ((1 - fx) * at(y0 + 1, x0, ch) + fx * at(y0 + 1, x0 + 1, ch)));
            }
    expectNear(actual, expected);
}

TEST(GraphRunnerTest, ConcatenationJoinsAlongTheAxis) {
    Builder b;
    const int first = b.value({1, 2, 3});
    const int second = b.value({1, 1, 3});
    const int a = b.value({1, 2, 3});
    const int c = b.value({1, 1, 3});
    const int out = b.value({1, 3, 3});
    // Both concatenated tensors are results of logistic operations rather than graph inputs, and
    // the reference applies the same function.
    b.add(OperationKind::logistic, {first}, a);
    b.add(OperationKind::logistic, {second}, c);
    // With batch 1, joining along axis 1 places all of the first tensor's rows before the
    // second's. The flat result is therefore the first input's values followed by the second's.
    b.add(OperationKind::concatenation, {a, c}, out).axis = 1;
    b.graph.inputs = {first, second};
    b.graph.outputs = {out};
    auto [inputs, actual] = run(b.graph);
    std::vector<float> expected;
    for (float v : inputs[0]) expected.push_back(1.0f / (1.0f + std::exp(-v)));
    for (float v : inputs[1]) expected.push_back(1.0f / (1.0f + std::exp(-v)));
    expectNear(actual, expected);
}

TEST(GraphRunnerTest, UnrunnableGraphsAreRefusedWithModelError) {
    Builder b;
    const int in = b.value({1, 2, 2, 3});
    // Two slopes for three channels; constructing the runner is expected to refuse it.
    const int slope = b.constant({2});  // wrong channel count
    const int out = b.value({1, 2, 2, 3});
    b.add(OperationKind::prelu, {in, slope}, out);
    b.graph.inputs = {in};
    b.graph.outputs = {out};
    EXPECT_THROW(GraphRunner{b.graph}, ModelError);

    Builder mean;
    const int image = mean.value({1, 2, 2, 3});
    // A mean over axis 3, the channels, alone; the runner is expected to refuse this graph as
    // well.
    const int axes = mean.integers({1}, {3});
    const int reduced = mean.value({1, 2, 2});
    mean.add(OperationKind::mean, {image, axes}, reduced);
    mean.graph.inputs = {image};
    mean.graph.outputs = {reduced};
    EXPECT_THROW(GraphRunner{mean.graph}, ModelError);

    // Convolutions whose shapes disagree, as a damaged model may have them.
    struct Case {
        const char* what;
        std::vector<int> filter;
        std::vector<int> bias;
        std::vector<int> output;
    };
    // Each case breaks one agreement with a 6×6×3 input, SAME padding and stride 2, which expect a
    // 3×3 output. The breaks are: a filter with 2 input channels instead of 3, 5 biases for 4
    // filters, 4 output rows instead of 3, and 5 output channels for 4 filters.
    const Case cases[] = {
        {"filter input channels", {4, 3, 3, 2}, {4}, {1, 3, 3, 4}},
        {"bias size", {4, 3, 3, 3}, {5}, {1, 3, 3, 4}},
        {"output size", {4, 3, 3, 3}, {4}, {1, 4, 3, 4}},
        {"output channels", {4, 3, 3, 3}, {4}, {1, 3, 3, 5}},
    };
    for (const auto& c : cases) {
        Builder conv;
        const int input = conv.value({1, 6, 6, 3});
        const int filter = conv.constant(c.filter);
        const int bias = conv.constant(c.bias);
        const int output = conv.value(c.output);
        auto& op = conv.add(OperationKind::conv2d, {input, filter, bias}, output);
        op.samePadding = true;
        op.strideHeight = op.strideWidth = 2;
        conv.graph.inputs = {input};
        conv.graph.outputs = {output};
        EXPECT_THROW(GraphRunner{conv.graph}, ModelError) << c.what;
    }
}

}  // namespace
}  // namespace vanto::nn

namespace vanto::nn {
namespace {

/// A 3 × 2 frame with 8 bytes of row padding; pixel (x, y) has red 10x + 100y, green 50, blue 7.
PixelBuffer smallFrame() {
    // Four bytes per pixel in blue, green, red, alpha order, since the loop below writes blue 7
    // into byte 0 and red into byte 2.
    constexpr int kWidth = 3, kHeight = 2;
    // Rows are 3·4 + 8 = 20 bytes. The 0xee fill leaves the padding bytes distinct from every
    // pixel value, so a read of padding would show in the red, green or blue results.
    constexpr std::size_t kRow = kWidth * 4 + 8;
    auto data = std::make_shared<std::vector<std::uint8_t>>(kRow * kHeight, 0xee);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* pixel = data->data() + y * kRow + x * 4;
            pixel[0] = 7;
            pixel[1] = 50;
            // Red runs 0, 10, 20 along row 0 and 100, 110, 120 along row 1.
            pixel[2] = static_cast<std::uint8_t>(10 * x + 100 * y);
            pixel[3] = 255;
        }
    return PixelBuffer{kWidth, kHeight, kRow, data};
}

TEST(ImageSamplingTest, SamplesRgbBilinearlyWithZeroOrReplicatedBorders) {
    const auto frame = smallFrame();
    // Samples are three floats per pixel with red first, scaled to 0..1; multiplying by 255 gives
    // back byte levels.
    auto red = [](const std::vector<float>& rgb, int index) { return rgb[3 * index] * 255.0f; };
    struct Case {
        AffineTransform transform;
        BorderMode border;
        std::vector<float> expectedRed;  // 4 × 1 output
    };
    AffineTransform identity;
    AffineTransform halfRight;  // between columns
    halfRight.tx = 0.5;
    AffineTransform halfDown;   // between the two rows
    halfDown.ty = 0.5;
    AffineTransform left;       // one pixel beyond the left edge
    left.tx = -1;
    // Worked values: with identity the red samples are 0, 10 and 20, then 0 beyond the right edge.
    // Half a pixel right averages neighbours (5, 15), and the replicated edge gives 20 twice. Half
    // a pixel down averages the rows: (0+100)/2 = 50, then 60 and 70. One pixel left gives red 0
    // under both borders, because column 0's red is 0 anyway.
    const Case cases[] = {
        {identity, BorderMode::zero, {0, 10, 20, 0}},
        {halfRight, BorderMode::replicate, {5, 15, 20, 20}},
        {halfDown, BorderMode::zero, {50, 60, 70, 0}},
        {left, BorderMode::replicate, {0, 0, 10, 20}},
        {left, BorderMode::zero, {0, 0, 10, 20}},
    };
    for (const auto& c : cases) {
        // The −1 fill makes any value the sampler leaves unwritten fail the checks.
        std::vector<float> rgb(4 * 3, -1.0f);
        sampleRgb(frame, c.transform, 4, 1, c.border, rgb.data());
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(red(rgb, i), c.expectedRed[i], 1e-3) << "pixel " << i;
        // Green tells the two left-shifted cases apart: the zero border gives 0 outside the frame,
        // and every other case's first sample carries green 50.
        EXPECT_NEAR(rgb[1] * 255.0f, c.border == BorderMode::zero && c.transform.tx < 0 ? 0.0f : 50.0f, 1e-3);
        // Index 5 is the blue of output pixel 1, which lies inside the frame in every case, so it
        // is always 7.
        EXPECT_NEAR(rgb[5] * 255.0f, 7.0f, 1e-3);
    }
}

TEST(ImageSamplingTest, ByteSamplesAreTheRoundedFloatSamples) {
    const auto frame = smallFrame();
    // A quarter-pixel step with a slight rotation, and a negative x offset so that some samples
    // fall outside the frame.
    AffineTransform turned;  // a quarter of a pixel per step, slightly turned, partly outside
    turned.a = 0.25;
    turned.b = -0.1;
    turned.c = 0.1;
    turned.d = 0.25;
    turned.tx = -0.3;
    AffineTransform shifted;
    shifted.tx = 0.25;
    shifted.ty = 0.75;
    for (const auto& transform : {turned, shifted}) {
        for (BorderMode border : {BorderMode::zero, BorderMode::replicate}) {
            std::vector<float> rgb(8 * 6 * 3);
            std::vector<std::uint8_t> bytes(rgb.size());
            sampleRgb(frame, transform, 8, 6, border, rgb.data());
            // The same call with a byte pointer produces byte output. Each byte must be the float
            // sample times 255, rounded to the nearest level, hence the 0.5 bound.
            sampleRgb(frame, transform, 8, 6, border, bytes.data());
            for (std::size_t i = 0; i < rgb.size(); ++i) {
                ASSERT_NEAR(bytes[i], rgb[i] * 255.0f, 0.5f + 1e-3f) << "value " << i;
            }
        }
    }
}

/// A frame of noise with padding after each row, small enough that crops reach past it.
constexpr int kNoiseWidth = 61, kNoiseHeight = 37;
PixelBuffer noiseFrame() {
    // Rows are 61·4 + 12 = 256 bytes. The padding is filled with noise too, so a read into it
    // changes the result.
    constexpr std::size_t kRow = kNoiseWidth * 4 + 12;
    auto data = std::make_shared<std::vector<std::uint8_t>>(kRow * kNoiseHeight);
    // A fixed seed makes the frame the same in every run.
    std::mt19937 generator(11);
    for (auto& byte : *data) byte = static_cast<std::uint8_t>(generator());
    return PixelBuffer{kNoiseWidth, kNoiseHeight, kRow, data};
}

TEST(ImageSamplingTest, VectorCropGivesThePortableBytes) {
    if (!hasAvx2()) GTEST_SKIP() << "this processor has no AVX2 (or the system does not save its registers)";
    const PixelBuffer frame = noiseFrame();
    constexpr int kWidth = kNoiseWidth, kHeight = kNoiseHeight;
    const std::size_t kRow = frame.bytesPerRow;
    const auto& data = frame.pixels;
    // A crop of `size` output pixels turned by `degrees` about the frame's point (x, y),
    // covering `side` frame pixels.
    struct Case {
        double degrees, x, y, side;
        int width, height;
    };
    const Case cases[] = {
        {30, 30, 18, 20, 24, 24},   {-75, 30, 18, 50, 13, 9},   {180, 5, 5, 30, 16, 16},  // beyond the edges
        {90, 60, 36, 10, 8, 8},     {1, 30, 18, 400, 21, 7},    {-150, -40, 80, 25, 17, 5},  // far outside
        {45, 30.3, 17.7, 2, 33, 33}, {12, 30, 18, 60, 300, 2},  // many pixels to one; a row past a chunk
        // Enough samples that products and sums fused by the compiler would round some differently.
        {17, 30, 18, 30, 256, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.degrees << " degrees about (" << c.x << ", " << c.y << "), " << c.width
                                          << "x" << c.height);
        // The crop is built as a rotation scaled from output pixels to frame pixels. The columns
        // (a, c) and (b, d) are the frame steps for one output pixel in x and y. For 90° with side
        // 10 over 8 pixels, a is about 0, b is −1.25, c is 1.25 and d is about 0.
        const double angle = c.degrees * 3.14159265358979 / 180.0;
        const double scaleX = c.side / c.width, scaleY = c.side / c.height;
        AffineTransform t;
        t.a = std::cos(angle) * scaleX;
        t.b = -std::sin(angle) * scaleY;
        t.c = std::sin(angle) * scaleX;
        t.d = std::cos(angle) * scaleY;
        // The offsets place the output centre (width / 2, height / 2) on the frame point (x, y),
        // since a·w/2 + b·h/2 + tx = x.
        t.tx = c.x - t.a * c.width / 2 - t.b * c.height / 2;
        t.ty = c.y - t.c * c.width / 2 - t.d * c.height / 2;
        const std::size_t size = static_cast<std::size_t>(c.width) * c.height * 3;
        // Sixteen guard bytes of 0xaa follow each buffer, and comparing whole vectors checks that
        // they stay untouched.
        std::vector<std::uint8_t> expected(size + 16, 0xaa), actual(expected);
        // The AVX2 routine takes no border mode, so it is checked against the portable path with
        // replicated borders.
        detail::sampleRgbPortable(frame, t, c.width, c.height, BorderMode::replicate, expected.data());
        // The vector routine takes the raw pixels, row stride and frame size instead of a
        // PixelBuffer.
        detail::sampleTurnedBytesAvx2(data->data(), kRow, kWidth, kHeight, t, c.width, c.height, actual.data());
        EXPECT_EQ(actual, expected);  // nothing written past the crop either
    }
}

TEST(ImageSamplingTest, VectorLetterboxGivesThePortableBytes) {
    if (!hasAvx2()) GTEST_SKIP() << "this processor has no AVX2 (or the system does not save its registers)";
    const PixelBuffer frame = noiseFrame();
    // Axis-aligned samples: output pixel (u, v) from frame point (scaleX · u + x, scaleY · v + y).
    struct Case {
        double scaleX, scaleY, x, y;
        int width, height;
        BorderMode border;
    };
    // In the first case, 24 outputs at a scale of 61/24 span the full 61-pixel width. Vertically
    // they span about −10 to 51, past both edges of the 37-row frame, giving zero bars above and
    // below.
    const Case cases[] = {
        {61.0 / 24, 61.0 / 24, 0, -10, 24, 24, BorderMode::zero},      // a letterbox: bars above and below
        {0.37, 0.41, 3.2, 5.7, 45, 13, BorderMode::zero},              // many samples to a pixel, all inside
        {1.0, 1.0, -4.5, -2.25, 70, 40, BorderMode::zero},             // past every edge
        {1.3, 0.9, -2.0, 1.5, 53, 9, BorderMode::replicate},           // past the left and right edges
        {-0.8, 1.1, 50.3, 0.6, 31, 17, BorderMode::zero},              // mirrored
        {2.5, 2.5, 0.75, 0.75, 7, 5, BorderMode::replicate},           // fewer than eight to a row
        // Enough samples that products and sums fused by the compiler would round some differently.
        {0.2, 0.12, 0.1, 0.1, 296, 280, BorderMode::zero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at scale " << c.scaleX << ", "
                                          << c.scaleY << " from (" << c.x << ", " << c.y << ")");
        AffineTransform t;
        t.a = c.scaleX;
        t.d = c.scaleY;
        t.tx = c.x;
        t.ty = c.y;
        const std::size_t size = static_cast<std::size_t>(c.width) * c.height * 3;
        std::vector<std::uint8_t> expected(size + 16, 0xaa), actual(expected);
        detail::sampleRgbPortable(frame, t, c.width, c.height, c.border, expected.data());
        // The public entry point must match the portable bytes exactly, guard bytes included.
        sampleRgb(frame, t, c.width, c.height, c.border, actual.data());
        EXPECT_EQ(actual, expected);  // nothing written past the samples either
    }
}

}  // namespace
}  // namespace vanto::nn
