#pragma once

// Builds small graphs for the CPU runtime's tests and the model fuzzer's seeds.

#include <random>
#include <string>
#include <vector>

#include "Vision/Runtime/Graph.h"

namespace vanto::testing {

/// `count` values evenly spread over [low, high), the same for the same seed.
inline std::vector<float> randomValues(std::size_t count, unsigned seed, float low = -1.0f, float high = 1.0f) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(low, high);
    std::vector<float> values(count);
    for (auto& value : values) value = distribution(generator);
    return values;
}

/// A graph under construction: tensors by shape, constants with seeded random data.
struct GraphBuilder {
    nn::Graph graph;
    unsigned seed = 1;

    int value(std::vector<int> shape) {
        graph.tensors.push_back(nn::Tensor{"t" + std::to_string(graph.tensors.size()), std::move(shape)});
        return static_cast<int>(graph.tensors.size()) - 1;
    }
    int constant(std::vector<int> shape) {
        const int index = value(std::move(shape));
        tensor(index).floats = randomValues(tensor(index).elementCount(), seed++);
        return index;
    }
    int integers(std::vector<int> shape, std::vector<std::int32_t> data) {
        const int index = value(std::move(shape));
        tensor(index).isInteger = true;
        tensor(index).integers = std::move(data);
        return index;
    }
    nn::Operation& add(nn::OperationKind kind, std::vector<int> inputs, int output) {
        nn::Operation operation;
        operation.kind = kind;
        operation.inputs = std::move(inputs);
        operation.outputs = {output};
        graph.operations.push_back(operation);
        return graph.operations.back();
    }
    nn::Tensor& tensor(int index) { return graph.tensors[static_cast<std::size_t>(index)]; }
    const std::vector<float>& data(int index) const { return graph.tensors[static_cast<std::size_t>(index)].floats; }
};

}  // namespace vanto::testing
