// libFuzzer entry point for the downloaded update archive: each input is unpacked as the updater
// unpacks it, inside a private scratch folder, and checked (see ../ArchiveUnpacking.h). Built only
// with -DVANTO_BUILD_FUZZERS=ON and clang; scripts/fuzz runs it on fuzz/archives.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../ArchiveUnpacking.h"

namespace {

/// The public key of the signed seed archive fuzz/archives/signed-bundle.zip (see the README).
constexpr const char* kSeedPublicKey = "e2a298aee23096162386e99f272457dad1c88434d59be9424aa8b1d5a0a76c1a";

/// An empty folder of this process, removed when the run ends normally.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vanto-archive-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchFolder scratch;
    const auto outcome = vanto::testing::unpackDownloadedArchive(
        std::string_view(reinterpret_cast<const char*>(data), size), scratch.path(), kSeedPublicKey);
    if (!outcome.problem.empty()) {
        std::fprintf(stderr, "archive handled wrongly: %s\n", outcome.problem.c_str());
        std::abort();
    }
    return 0;
}
