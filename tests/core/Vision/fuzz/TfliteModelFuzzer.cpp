// libFuzzer entry point for the hand-model reader and the graph built from it. Built only with
// -DVANTO_BUILD_FUZZERS=ON and clang; scripts/fuzz runs it on fuzz/corpus and the fetched models.
#include <cstdio>
#include <cstdlib>

#include "../ModelFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto outcome = vanto::testing::loadAndRunModel({data, size});
    if (!outcome.problem.empty()) {
        std::fprintf(stderr, "model handled wrongly: %s\n", outcome.problem.c_str());
        std::abort();
    }
    return 0;
}
