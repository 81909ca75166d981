// libFuzzer entry point for the downloaded update archive: each input is unpacked as the updater
// unpacks it, inside a private scratch folder, and checked (see ../ArchiveUnpacking.h). Built only
// with -DVANTO_BUILD_FUZZERS=ON and clang; scripts/fuzz runs it on fuzz/archives.
#include <cstdio>
#include <cstdlib>

#include "../ArchiveUnpacking.h"
#include "support/TemporaryDirectory.h"

namespace {

/// The public key of the signed seed archive fuzz/archives/signed-bundle.zip (see the README).
constexpr const char* kSeedPublicKey = "e2a298aee23096162386e99f272457dad1c88434d59be9424aa8b1d5a0a76c1a";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty folder of this process, removed when the run ends normally.
    static const vanto::testing::TemporaryDirectory scratch;
    const auto outcome = vanto::testing::unpackDownloadedArchive(
        std::string_view(reinterpret_cast<const char*>(data), size), scratch.path(), kSeedPublicKey);
    if (!outcome.problem.empty()) {
        std::fprintf(stderr, "archive handled wrongly: %s\n", outcome.problem.c_str());
        std::abort();
    }
    return 0;
}
