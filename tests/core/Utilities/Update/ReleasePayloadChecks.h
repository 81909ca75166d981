#pragma once

// What the release-reply fuzzer and the seeded mutation test check for each reply of the
// release service: it is read as a release check reads it, and what it yields is usable.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "Utilities/Update/ReleaseManifest.h"

namespace vanto::testing {

inline constexpr const char* kRunningVersion = "1.4.0";
inline constexpr const char* kFallbackArchiveURL = "https://example.test/owner/Vanto/releases/latest/download/Vanto-Linux.zip";

/// A commit as a release check compares it: "latest", or seven characters without capitals.
inline bool isUsableCommit(const std::string& commit) {
    if (commit == "latest") return true;
    std::size_t characters = 0;
    for (char c : commit) {
        if (c >= 'A' && c <= 'Z') return false;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    }
    return characters == 7;
}

struct PayloadOutcome {
    bool read = false;    ///< the reply gave a manifest
    std::string problem;  ///< empty when everything held
};

inline PayloadOutcome readReleasePayload(std::string_view bytes) {
    PayloadOutcome outcome;
    try {
        const auto manifest = release::parsePayload(bytes, kRunningVersion, kFallbackArchiveURL);
        if (manifest) {
            outcome.read = true;
            if (!isUsableCommit(manifest->commitSHA)) outcome.problem = "commit " + manifest->commitSHA;
            // The manifest is handed on as JSON text: it must come back unchanged.
            if (ReleaseManifest::fromJson(manifest->toJson()) != manifest) outcome.problem = "manifest round trip";
            for (const char* running : {"abcdef1", "local-dev", ""}) {
                release::shouldOfferUpdate(kRunningVersion, running, *manifest);
            }
            // Version order is a real order: antisymmetric and reflexive.
            for (const char* other : {kRunningVersion, "", "1.4.0-beta", "v10", "01.4"}) {
                const int forward = release::compareVersionsNumerically(manifest->version, other);
                const int backward = release::compareVersionsNumerically(other, manifest->version);
                if (forward != -backward) outcome.problem = "version order of " + manifest->version + " and " + other;
            }
            if (release::compareVersionsNumerically(manifest->version, manifest->version) != 0) {
                outcome.problem = "version " + manifest->version + " differs from itself";
            }
            describe(update_status::UpdateAvailable{*manifest});
        }
        if (const auto stored = ReleaseManifest::fromJson(bytes); stored && ReleaseManifest::fromJson(stored->toJson()) != stored) {
            outcome.problem = "stored manifest round trip";
        }
    } catch (const std::exception& error) {
        outcome.problem = std::string("exception: ") + error.what();
    }
    return outcome;
}

}  // namespace vanto::testing
