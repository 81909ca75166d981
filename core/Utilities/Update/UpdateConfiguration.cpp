/*
 * Works out which build is running and where its releases are looked up. BundleInfo::main follows
 * the process's executable link; when the program sits in "<X.app>/bin" it reads that bundle's
 * Info.json, and otherwise it reports the version and commit compiled into this build. fromBuild
 * starts from compile-time defines and lets environment variables replace the two bases and the
 * owner. releaseURL and fallbackArchiveURL join those values with the fixed repository and archive
 * names.
 */
#include "Utilities/Update/UpdateConfiguration.h"

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#ifndef VANTO_BUILD_VERSION
// Each define can come from the build; these values apply when it gives none, and the empty ones
// leave fromBuild's fields empty unless the environment fills them.
#define VANTO_BUILD_VERSION "1.0.0"
#endif
#ifndef VANTO_BUILD_COMMIT
#define VANTO_BUILD_COMMIT "local-dev"
#endif
#ifndef VANTO_UPDATE_API_BASE
#define VANTO_UPDATE_API_BASE ""
#endif
#ifndef VANTO_UPDATE_WEB_BASE
#define VANTO_UPDATE_WEB_BASE ""
#endif
#ifndef VANTO_UPDATE_OWNER
#define VANTO_UPDATE_OWNER ""
#endif
#ifndef VANTO_UPDATE_PUBLIC_KEY
#define VANTO_UPDATE_PUBLIC_KEY ""
#endif

namespace vanto {
namespace {

namespace fs = std::filesystem;

// A variable that is unset and one set to empty text both give the fallback, so the environment
// cannot clear a build-time value.
std::string environmentOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}

// Removes every trailing slash, so "host//" becomes "host" and the joins in releaseURL and
// fallbackArchiveURL never produce a doubled slash.
std::string withoutTrailingSlash(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

BundleInfo BundleInfo::read(const fs::path& bundle) {
    BundleInfo info;
    info.path = bundle;
    std::ifstream input(bundle / kInfoFileName, std::ios::binary);
    // A missing file, or text that does not parse to an object (parse here returns a discarded
    // value instead of throwing), keeps the struct's default version and commit.
    if (!input) return info;
    auto json = nlohmann::json::parse(input, nullptr, false);
    if (!json.is_object()) return info;
    if (auto it = json.find(kVersionKey); it != json.end() && it->is_string()) info.version = it->get<std::string>();
    if (auto it = json.find(kCommitKey); it != json.end() && it->is_string()) info.commitSHA = it->get<std::string>();
    return info;
}

BundleInfo BundleInfo::main() {
    std::error_code ec;
    // On failure ec is set and the path is empty, so the checks below fail and the build-time
    // branch is taken with an empty folder.
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    const fs::path folder = executable.parent_path();
    // For example "/opt/Vanto.app/bin/vanto" gives folder "/opt/Vanto.app/bin", whose parent
    // "/opt/Vanto.app" has the ".app" extension, so that bundle is read.
    if (!ec && folder.filename() == "bin" && folder.parent_path().extension() == ".app") {
        return read(folder.parent_path());
    }
    BundleInfo info;
    info.path = folder;
    info.version = VANTO_BUILD_VERSION;
    info.commitSHA = VANTO_BUILD_COMMIT;
    return info;
}

bool BundleInfo::isApplicationBundle() const {
    const std::string text = path.string();
    // The size check refuses a path that is exactly ".app"; a trailing slash, as in "X.app/", also
    // fails the test.
    return text.size() > 4 && text.ends_with(".app");
}

UpdateConfiguration UpdateConfiguration::fromBuild() {
    UpdateConfiguration configuration;
    configuration.apiBase = withoutTrailingSlash(environmentOr("VANTO_UPDATE_API_BASE", VANTO_UPDATE_API_BASE));
    configuration.webBase = withoutTrailingSlash(environmentOr("VANTO_UPDATE_WEB_BASE", VANTO_UPDATE_WEB_BASE));
    configuration.owner = environmentOr("VANTO_UPDATE_OWNER", VANTO_UPDATE_OWNER);
    // Unlike the three fields above, the key has no environment override.
    configuration.publicKeyHex = VANTO_UPDATE_PUBLIC_KEY;
    return configuration;
}

std::string UpdateConfiguration::releaseURL() const {
    return apiBase + "/repos/" + owner + "/" + kRepositoryName + "/releases/tags/latest";
}

std::string UpdateConfiguration::fallbackArchiveURL() const {
    return webBase + "/" + owner + "/" + kRepositoryName + "/releases/latest/download/" + kArchiveName;
}

}  // namespace vanto
