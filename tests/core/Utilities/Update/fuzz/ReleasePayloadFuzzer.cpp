// libFuzzer entry point for the release service's reply. Built only with -DVANTO_BUILD_FUZZERS=ON
// and clang; scripts/fuzz runs it on fuzz/payloads.
#include <cstdio>
#include <cstdlib>

#include "../ReleasePayloadChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto outcome = vanto::testing::readReleasePayload(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!outcome.problem.empty()) {
        std::fprintf(stderr, "release reply handled wrongly: %s\n", outcome.problem.c_str());
        std::abort();
    }
    return 0;
}
