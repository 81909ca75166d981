#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "Utilities/Update/ZipArchive.h"

namespace vanto {

/// The running application's bundle: where it lives and what build it is.
struct BundleInfo {
    /// A bundle is a folder named "<name>.app" holding "bin/vanto", "Info.json" and resources.
    static constexpr const char* kInfoFileName = "Info.json";
    static constexpr const char* kExecutablePath = "bin/vanto";
    static constexpr const char* kVersionKey = "CFBundleShortVersionString";
    static constexpr const char* kCommitKey = "VantoCommitSHA";

    std::filesystem::path path;
    std::string version = "1.0.0";
    std::string commitSHA = "local-dev";

    /// Reads "<bundle>/Info.json"; a missing file, key or non-text value gives
    /// "1.0.0" and "local-dev".
    static BundleInfo read(const std::filesystem::path& bundle);
    /// The running program's bundle when its executable sits at "<X.app>/bin/vanto";
    /// otherwise the executable's folder with the version and commit this build was made from.
    static BundleInfo main();
    /// Whether `path` names a bundle folder (it ends in ".app").
    bool isApplicationBundle() const;
};

/// Where releases are looked up, how they are checked and the limits applied.
struct UpdateConfiguration {
    static constexpr const char* kRepositoryName = "Vanto";
    static constexpr const char* kArchiveName = "Vanto-Linux.zip";
    static constexpr const char* kBundleName = "Vanto.app";

    std::string apiBase;          ///< e.g. "https://api.github.com"
    std::string webBase;          ///< e.g. "https://github.com"
    std::string owner;            ///< the account that owns the repository
    std::string publicKeyHex;     ///< Ed25519 key that release bundles must be signed with
    double checkTimeoutSeconds = 10;
    double downloadStallTimeoutSeconds = 30;
    std::uint64_t maximumDownloadBytes = 1ULL << 30;
    zip_archive::ExtractionLimits extractionLimits;
    /// The process whose exit starts the bundle exchange; 0 means this process.
    pid_t exitingProcessId = 0;

    /// The values this build was configured with; VANTO_UPDATE_API_BASE,
    /// VANTO_UPDATE_WEB_BASE and VANTO_UPDATE_OWNER in the environment override
    /// the first three.
    static UpdateConfiguration fromBuild();

    /// "<api>/repos/<owner>/Vanto/releases/tags/latest".
    std::string releaseURL() const;
    /// "<web>/<owner>/Vanto/releases/latest/download/Vanto-Linux.zip".
    std::string fallbackArchiveURL() const;
};

}  // namespace vanto
