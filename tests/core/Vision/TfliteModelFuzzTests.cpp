#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelFuzzing.h"
#include "support/Mutator.h"
#include "support/TfliteModelWriter.h"

namespace vanto::nn {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readBytes(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

/// The committed corpus of the model fuzzer: seeds, and inputs that once found a fault.
std::vector<fs::path> corpusFiles() {
    return testing::corpusFiles(fs::path(VANTO_SOURCE_DIR) / "tests/core/Vision/fuzz/corpus");
}

TEST(TfliteModelCorpus, SeedsRunAndKeptFindingsAreHandled) {
    std::size_t seeds = 0;
    for (const auto& file : corpusFiles()) {
        const auto outcome = testing::loadAndRunModel(readBytes(file));
        EXPECT_EQ(outcome.problem, "") << file;
        if (file.filename().string().starts_with("regression-")) continue;
        EXPECT_TRUE(outcome.ran) << file << " is a seed that does not run";
        ++seeds;
    }
    EXPECT_GE(seeds, testing::seedModels().size());
}

// Seeded random mutations of small models of the shipped structure, both of the graph (shapes,
// indices, options, constants) and of the file's bytes: whatever the model holds, it is read,
// planned and run, or refused with a ModelError.
class TfliteModelFuzzTests : public ::testing::Test {
protected:
    testing::Mutator mutator_{20261217};

    std::size_t below(std::size_t bound) { return mutator_.below(bound); }

    static const std::vector<int>& interestingValues() {
        static const std::vector<int> values = {0, -1, 1, 2, 3, 4, 5, 7, 64, 1000, 1 << 16, 1 << 30, INT_MAX, INT_MIN};
        return values;
    }
    int interesting() { return mutator_.pick(interestingValues()); }

    int tensorIndex(const Graph& graph) {
        return below(8) == 0 ? interesting() : static_cast<int>(below(graph.tensors.size()));
    }

    void mutateGraph(Graph& graph) {
        Tensor& tensor = graph.tensors[below(graph.tensors.size())];
        Operation* operation = graph.operations.empty() ? nullptr : &graph.operations[below(graph.operations.size())];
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
                    operation->inputs[below(operation->inputs.size())] = tensorIndex(graph);
                }
                break;
            case 4:
                if (operation) operation->outputs[0] = tensorIndex(graph);
                break;
            case 5:
                if (operation) operation->kind = static_cast<OperationKind>(below(12));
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
                    operation->activation = static_cast<Activation>(below(4));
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
                if (!edge.empty()) edge[below(edge.size())] = tensorIndex(graph);
                break;
            }
        }
    }
};

TEST_F(TfliteModelFuzzTests, MutatedModelsAreRunOrRefusedWithModelError) {
    const auto seeds = testing::seedModels();
    std::size_t ran = 0;
    for (int round = 0; round < 10000; ++round) {
        const auto& seed = mutator_.pick(seeds);
        Graph graph = seed.graph;
        const std::size_t steps = 1 + below(3);
        for (std::size_t i = 0; i < steps; ++i) mutateGraph(graph);
        auto bytes = testing::writeTfliteModel(graph, seed.halfPrecisionWeights);
        if (round % 2 == 1) {
            // Offsets, sizes, indices and dimensions of the flatbuffer set to something else.
            static const std::vector<std::uint32_t> fields(interestingValues().begin(), interestingValues().end());
            mutator_.mutateBytes(bytes, fields, 4);
        }

        const auto outcome = testing::loadAndRunModel(bytes);
        ASSERT_EQ(outcome.problem, "") << "round " << round << " from " << seed.name;
        if (outcome.ran) ++ran;
    }
    // The mutations reach planning and running, not just the reader's refusals.
    EXPECT_GT(ran, 500u) << ran;
}

}  // namespace
}  // namespace vanto::nn
