#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Vision/Runtime/ActivationRanges.h"
#include "Vision/Runtime/Graph.h"
#include "Vision/Runtime/Int8Kernels.h"

namespace vanto::nn {

/// Runs a convolutional graph with 8-bit activations and weights, single-threaded, on
/// the calling thread. Each computed tensor is stored as bytes over the range it took
/// on calibration pictures (max pooling, padding and resizing keep their input's);
/// weights are quantized per output channel when the graph is planned. Depthwise
/// convolutions, PRELU, resizing and everything from the spatial mean on (fully
/// connected layers, the logistic function) are computed in single precision from the
/// bytes; concatenations join their inputs in single precision.
///
/// The input is an image of values in [0, 1], handed in as bytes (value · 255).
class Int8GraphRunner {
public:
    /// Plans the graph; throws ModelError when an operation has no 8-bit form here, a
    /// computed tensor has no range or a shape does not fit.
    Int8GraphRunner(const Graph& graph, const ActivationRanges& ranges,
                    const int8::Kernels& kernels = int8::portableKernels());
    ~Int8GraphRunner();
    Int8GraphRunner(const Int8GraphRunner&) = delete;
    Int8GraphRunner& operator=(const Int8GraphRunner&) = delete;

    std::span<std::uint8_t> input();
    const std::vector<int>& inputShape() const;
    std::size_t outputCount() const;
    std::span<const float> output(std::size_t index) const;

    /// Computes the outputs from the current input.
    void run();

    /// One step of a run and the time it took.
    struct StepTime {
        std::string name;
        double milliseconds = 0;
    };
    /// Runs `runs` times and reports each step's median time.
    std::vector<StepTime> timeSteps(int runs);

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

}  // namespace vanto::nn
