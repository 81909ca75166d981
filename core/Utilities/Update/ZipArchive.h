#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vanto::zip_archive {

/// Bounds on what one archive may unpack to.
struct ExtractionLimits {
    std::uint64_t maximumTotalBytes = 2ULL << 30;  ///< uncompressed bytes over all entries
    std::uint64_t maximumEntries = 100'000;
};

/// Unpacks `archive` into the existing folder `destination`. Only folders and
/// regular files are created, never over something that exists; names that are
/// absolute, contain "..", or describe links or special files make the whole
/// archive refused, as does passing the limits. File modes keep only whether a
/// file is executable (0755 or 0644). Returns false with a reason in `error`;
/// what was unpacked before the failure stays.
bool extract(const std::filesystem::path& archive, const std::filesystem::path& destination,
             const ExtractionLimits& limits, std::string& error);

/// Packs the folder `folder` (named at the top of the archive, e.g. "Vanto.app/...")
/// into a new archive at `archive`, keeping each file's executable bit. Links and
/// special files are refused.
bool create(const std::filesystem::path& folder, const std::filesystem::path& archive, std::string& error);

}  // namespace vanto::zip_archive
