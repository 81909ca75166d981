#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vanto {

/// One published release, as read from the release service's reply.
struct ReleaseManifest {
    std::string version;         ///< the tag without its lowercase v's, or the running version for "latest"
    std::string commitSHA;       ///< seven lowercase characters, or "latest" when the release names none
    std::string buildTimestamp;  ///< "published_at" as the service gives it; empty when missing
    std::string downloadURL;     ///< address of the release's zip archive

    friend bool operator==(const ReleaseManifest&, const ReleaseManifest&) = default;

    /// {"version", "commitSHA", "buildTimestamp", "downloadURL"}, in this order.
    std::string toJson() const;
    /// The reverse of toJson(); none when the text is not such an object.
    static std::optional<ReleaseManifest> fromJson(std::string_view json);
};

/// The update manager's published state. Compared by case and payload.
namespace update_status {

/// No newer release; the running build's version and commit (or, after an
/// installation that could not relaunch, the installed release's).
struct UpToDate {
    std::string version;
    std::string commitSHA;
    friend bool operator==(const UpToDate&, const UpToDate&) = default;
};
struct UpdateAvailable {
    ReleaseManifest manifest;
    friend bool operator==(const UpdateAvailable&, const UpdateAvailable&) = default;
};
/// A user's check, a download or an installation failed; the message is shown unchanged.
struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
};
struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
};
struct Checking {
    friend bool operator==(const Checking&, const Checking&) = default;
};
struct Downloading {
    friend bool operator==(const Downloading&, const Downloading&) = default;
};
struct Installing {
    friend bool operator==(const Installing&, const Installing&) = default;
};

}  // namespace update_status

using AppUpdateStatus = std::variant<update_status::UpToDate, update_status::UpdateAvailable, update_status::Failed,
                                     update_status::Idle, update_status::Checking, update_status::Downloading,
                                     update_status::Installing>;

/// A short English description of a status, for logs and test output.
std::string describe(const AppUpdateStatus& status);

namespace release {

/// Reads the release service's reply for one release. None when the bytes are
/// not JSON or the top level is not an object. `fallbackDownloadURL` stands in
/// when the release lists no ".zip" asset.
std::optional<ReleaseManifest> parsePayload(std::string_view bytes, const std::string& defaultVersion,
                                            const std::string& fallbackDownloadURL);

/// Whether `remote` is newer than the running build: by the first seven
/// characters of the commits when both name one, else by numeric version order.
bool shouldOfferUpdate(const std::string& localVersion, const std::string& localCommitSHA,
                       const ReleaseManifest& remote);

/// Orders two version texts with runs of digits compared by value ("1.10.0" after
/// "1.9.2"); negative, zero or positive.
int compareVersionsNumerically(std::string_view left, std::string_view right);

}  // namespace release
}  // namespace vanto
