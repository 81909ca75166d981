#pragma once

// What the model fuzzer and the seeded mutation test check for each model file: it is read,
// planned and run as the hand detector does (in single precision, and in 8 bits over made-up
// ranges), and every failure on the way is a ModelError.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "Vision/Runtime/ActivationRanges.h"
#include "Vision/Runtime/GraphRunner.h"
#include "Vision/Runtime/Int8GraphRunner.h"
#include "support/Mutator.h"

namespace vanto::testing {

struct ModelOutcome {
    bool ran = false;     ///< read, planned and run
    std::string problem;  ///< empty unless something other than a ModelError went wrong
};

/// Plans and runs the graph in 8 bits with every computed tensor over [-4, 4]; a graph
/// without an 8-bit form is refused with a ModelError.
inline void runInEightBits(const nn::Graph& graph, ModelOutcome& outcome) {
    nn::ActivationRanges ranges;
    for (const auto& tensor : graph.tensors) ranges.ranges[tensor.name] = {-4.0f, 4.0f};
    const auto* fast = nn::int8::fastKernels();
    nn::Int8GraphRunner runner(graph, ranges, fast ? *fast : nn::int8::portableKernels());
    const auto input = runner.input();
    std::fill(input.begin(), input.end(), std::uint8_t{128});
    runner.run();
    for (std::size_t i = 0; i < runner.outputCount(); ++i) {
        if (runner.output(i).size() != graph.tensors[static_cast<std::size_t>(graph.outputs[i])].elementCount()) {
            outcome.problem = "an 8-bit output does not match its shape";
        }
    }
}

inline ModelOutcome loadAndRunModel(std::span<const std::uint8_t> bytes) {
    ModelOutcome outcome;
    try {
        const nn::Graph graph = nn::readTfliteModel(bytes);
        try {
            runInEightBits(graph, outcome);
        } catch (const nn::ModelError&) {
        }
        nn::GraphRunner runner(graph);
        for (std::size_t i = 0; i < runner.inputCount(); ++i) {
            const auto input = runner.input(i);
            std::fill(input.begin(), input.end(), 0.5f);
        }
        runner.run();
        for (std::size_t i = 0; i < runner.outputCount(); ++i) {
            std::size_t elements = 1;
            for (int dimension : runner.outputShape(i)) elements *= static_cast<std::size_t>(dimension);
            if (runner.output(i).size() != elements) outcome.problem = "an output does not match its shape";
        }
        outcome.ran = true;
    } catch (const nn::ModelError&) {
    } catch (const std::exception& error) {
        outcome.problem = std::string("not a ModelError: ") + error.what();
    }
    return outcome;
}

/// Values that make shapes, indices and options interesting: zero, negative, tiny, huge.
inline const std::vector<int> kInterestingModelValues = {0, -1, 1, 2, 3, 4, 5, 7, 64, 1000, 1 << 16, 1 << 30, INT_MAX, INT_MIN};

/// Changes one thing of a graph: a dimension, a rank, a constant's data, an operation's input,
/// output, kind or options, an operation removed or repeated, or a model input or output.
inline void mutateGraph(nn::Graph& graph, Mutator& mutator) {
    if (graph.tensors.empty()) return;
    auto below = [&](std::size_t bound) { return mutator.below(bound); };
    auto interesting = [&] { return mutator.pick(kInterestingModelValues); };
    auto tensorIndex = [&] { return below(8) == 0 ? interesting() : static_cast<int>(below(graph.tensors.size())); };
    nn::Tensor& tensor = graph.tensors[below(graph.tensors.size())];
    nn::Operation* operation = graph.operations.empty() ? nullptr : &graph.operations[below(graph.operations.size())];
    switch (below(10)) {
        case 0:
            if (!tensor.shape.empty()) tensor.shape[below(tensor.shape.size())] = interesting();
            break;
        case 1:
            if (!tensor.shape.empty() && below(2) == 0) tensor.shape.pop_back();
            else tensor.shape.push_back(1 + static_cast<int>(below(3)));
            break;
        case 2:
            // Data that no longer matches the shape, or a constant turned into a computed value.
            if (!tensor.floats.empty()) tensor.floats.resize(below(2) == 0 ? 0 : tensor.floats.size() + 1);
            if (!tensor.integers.empty()) tensor.integers[below(tensor.integers.size())] = interesting();
            break;
        case 3:
            if (operation && !operation->inputs.empty()) {
                operation->inputs[below(operation->inputs.size())] = tensorIndex();
            }
            break;
        case 4:
            if (operation) operation->outputs[0] = tensorIndex();
            break;
        case 5:
            if (operation) operation->kind = static_cast<nn::OperationKind>(below(12));
            break;
        case 6:
            if (operation) {
                int* fields[] = {&operation->strideHeight,   &operation->strideWidth,  &operation->dilationHeight,
                                 &operation->dilationWidth,  &operation->filterHeight, &operation->filterWidth,
                                 &operation->depthMultiplier, &operation->axis};
                *fields[below(std::size(fields))] = below(2) == 0 ? interesting() : static_cast<int>(below(4));
            }
            break;
        case 7:
            if (operation) {
                operation->activation = static_cast<nn::Activation>(below(4));
                operation->samePadding = below(2) == 0;
                operation->alignCorners = below(2) == 0;
                operation->halfPixelCenters = below(2) == 0;
                operation->keepDimensions = below(2) == 0;
            }
            break;
        case 8:
            if (operation && below(2) == 0) graph.operations.erase(graph.operations.begin() + (operation - graph.operations.data()));
            else if (operation) graph.operations.push_back(*operation);
            break;
        default: {
            auto& edge = below(2) == 0 ? graph.inputs : graph.outputs;
            if (!edge.empty()) edge[below(edge.size())] = tensorIndex();
            break;
        }
    }
}

}  // namespace vanto::testing
