#pragma once

// What the update-archive fuzzer and the seeded mutation test check for each downloaded
// archive: unpacked as the updater unpacks it, into the private folder that holds it, nothing
// appears outside that folder, nothing inside is a link or special file, the archive itself is
// left alone, and a bundle found inside is verified without harm.

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "Utilities/Update/BundleSignature.h"
#include "Utilities/Update/UpdateConfiguration.h"
#include "Utilities/Update/ZipArchive.h"

namespace vanto::testing {

struct ArchiveOutcome {
    bool unpacked = false;  ///< extraction succeeded
    bool verified = false;  ///< and held a bundle signed with the key
    std::string problem;    ///< empty when everything held
};

/// Small limits, so that an archive that unpacks to much stops early.
inline zip_archive::ExtractionLimits fuzzingLimits() { return {64ULL << 20, 10'000}; }

/// Why the tree under `folder` holds something other than folders and plain files that only
/// their owner may change, or "". With `unpacked`, files must also have exactly the modes that
/// extraction gives (a file left by a failed extraction may still have its first mode, 0600).
inline std::string unsafeEntry(const std::filesystem::path& folder, bool unpacked) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        struct stat info {};
        const std::string name = it->path().string();
        if (::lstat(it->path().c_str(), &info) != 0) return name + " cannot be examined";
        const mode_t mode = info.st_mode & 07777;
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) return name + " is a link or special file";
        if ((mode & (S_ISUID | S_ISGID | S_ISVTX | S_IWGRP | S_IWOTH)) != 0) return name + " has a wide mode";
        if (unpacked && S_ISREG(info.st_mode) && mode != 0644 && mode != 0755 &&
            it->path() != folder / UpdateConfiguration::kArchiveName) {
            return name + " has mode " + std::to_string(mode);
        }
    }
    return error ? folder.string() + ": " + error.message() : "";
}

/// Names anywhere under `root` that lie outside `inside` (which is under `root`), or "".
inline std::string entryOutside(const std::filesystem::path& root, const std::filesystem::path& inside) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const auto relative = inside.lexically_relative(it->path());
        const bool onTheWay = !relative.empty() && relative.begin()->string() != "..";  // an ancestor of `inside`
        const auto below = it->path().lexically_relative(inside);
        const bool within = !below.empty() && below.begin()->string() != "..";
        if (!onTheWay && !within) return it->path().string();
    }
    return error ? root.string() + ": " + error.message() : "";
}

/// Writes `bytes` as the downloaded archive into a private folder a few levels below the empty
/// folder `scratch`, unpacks and checks it, and removes everything again.
inline ArchiveOutcome unpackDownloadedArchive(std::string_view bytes, const std::filesystem::path& scratch,
                                              const std::string& publicKeyHex) {
    namespace fs = std::filesystem;
    ArchiveOutcome outcome;
    // Deep enough that an entry climbing a few folders up still lands inside `scratch`.
    const fs::path download = scratch / "a" / "b" / "c" / "VantoUpdate-test";
    const fs::path archive = download / UpdateConfiguration::kArchiveName;
    try {
        fs::create_directories(download);
        std::ofstream(archive, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::string error;
        outcome.unpacked = zip_archive::extract(archive, download, fuzzingLimits(), error);
        if (const auto outside = entryOutside(scratch, download); !outside.empty()) {
            outcome.problem = outside + " appeared outside the unpacking folder";
        } else if (const auto unsafe = unsafeEntry(download, outcome.unpacked); !unsafe.empty()) {
            outcome.problem = unsafe;
        } else if (!fs::is_regular_file(fs::symlink_status(archive)) || fs::file_size(archive) != bytes.size()) {
            outcome.problem = "the archive was overwritten";
        } else if (outcome.unpacked) {
            const fs::path bundle = download / UpdateConfiguration::kBundleName;
            if (fs::is_directory(fs::symlink_status(bundle))) {
                outcome.verified = bundle_signature::verify(bundle, publicKeyHex, error);
            }
        }
    } catch (const std::exception& error) {
        outcome.problem = std::string("exception: ") + error.what();
    }
    std::error_code ignored;
    fs::remove_all(scratch / "a", ignored);
    return outcome;
}

}  // namespace vanto::testing
