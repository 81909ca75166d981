#include <algorithm>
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

};

TEST_F(TfliteModelFuzzTests, MutatedModelsAreRunOrRefusedWithModelError) {
    const auto seeds = testing::seedModels();
    std::size_t ran = 0;
    for (int round = 0; round < 10000; ++round) {
        const auto& seed = mutator_.pick(seeds);
        Graph graph = seed.graph;
        const std::size_t steps = 1 + mutator_.below(3);
        for (std::size_t i = 0; i < steps; ++i) testing::mutateGraph(graph, mutator_);
        auto bytes = testing::writeTfliteModel(graph, seed.halfPrecisionWeights);
        if (round % 2 == 1) {
            // Offsets, sizes, indices and dimensions of the flatbuffer set to something else.
            static const std::vector<std::uint32_t> fields(testing::kInterestingModelValues.begin(),
                                                           testing::kInterestingModelValues.end());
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
