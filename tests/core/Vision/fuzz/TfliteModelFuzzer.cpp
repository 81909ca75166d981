// libFuzzer entry point for the hand-model reader and the graph built from it. Built only with
// -DVANTO_BUILD_FUZZERS=ON and clang; scripts/fuzz runs it on fuzz/corpus and the fetched models.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../ModelFuzzing.h"
#include "support/TfliteModelWriter.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maximumSize);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto outcome = vanto::testing::loadAndRunModel({data, size});
    if (!outcome.problem.empty()) {
        std::fprintf(stderr, "model handled wrongly: %s\n", outcome.problem.c_str());
        std::abort();
    }
    return 0;
}

// Byte changes rarely get past the flatbuffer's checks to the graph; half of the time, a model that
// reads is changed as a graph (a shape, an index, an option; see mutateGraph) and written again.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maximumSize,
                                              unsigned int seed) {
    vanto::testing::Mutator mutator(seed);
    if (mutator.below(2) == 0) {
        try {
            auto graph = vanto::nn::readTfliteModel({data, size});
            const std::size_t steps = 1 + mutator.below(3);
            for (std::size_t i = 0; i < steps; ++i) vanto::testing::mutateGraph(graph, mutator);
            const auto bytes = vanto::testing::writeTfliteModel(graph, mutator.below(2) == 0);
            if (bytes.size() <= maximumSize) {
                std::memcpy(data, bytes.data(), bytes.size());
                return bytes.size();
            }
        } catch (const vanto::nn::ModelError&) {
        }
    }
    return LLVMFuzzerMutate(data, size, maximumSize);
}
