#pragma once

#include <memory>
#include <span>
#include <vector>

#include "Vision/Runtime/Graph.h"

namespace vanto::nn {

/// Runs one graph on the CPU, single-threaded, on the calling thread. The input
/// and output buffers live as long as the runner; one run at a time.
class GraphRunner {
public:
    /// Which computed tensors can be read after a run.
    enum class KeptValues { outputs, all };

    /// Plans the graph; throws ModelError when an operation or shape cannot be run.
    explicit GraphRunner(Graph graph, KeptValues kept = KeptValues::outputs);
    ~GraphRunner();
    GraphRunner(const GraphRunner&) = delete;
    GraphRunner& operator=(const GraphRunner&) = delete;

    std::size_t inputCount() const;
    std::size_t outputCount() const;
    std::span<float> input(std::size_t index);
    std::span<const float> output(std::size_t index) const;
    const std::vector<int>& inputShape(std::size_t index) const;
    const std::vector<int>& outputShape(std::size_t index) const;

    const Graph& graph() const;
    /// The values of tensor `index` after the last run; empty unless the tensor is an
    /// input or output or all values are kept.
    std::span<const float> value(int index) const;

    /// Computes the outputs from the current inputs; throws ModelError on failure.
    void run();

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

}  // namespace vanto::nn
