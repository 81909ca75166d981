// libFuzzer entry point for the stored-settings decoder. Built only with
// -DVANTO_BUILD_FUZZERS=ON and clang; run e.g. `build/tests/SettingsDecoderFuzzer -max_total_time=60`.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string_view>

#include "../SettingsLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem =
        vanto::testing::loadedSettingsProblem(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "loaded settings out of bounds: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
