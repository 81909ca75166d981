/*
 * Reads a release description in JSON into a ReleaseManifest, serializes manifests, describes
 * update states, and decides whether to offer an update. parsePayload takes the version from the
 * tag and the commit from a "Commit:" label in the body, falling back to the target. It takes the
 * download address from the first ".zip" asset, or uses a fallback. shouldOfferUpdate compares the
 * first seven commit digits when both sides have that many and otherwise falls back to
 * compareVersionsNumerically. That function orders digit runs by value and other characters by
 * byte.
 */
#include "Utilities/Update/ReleaseManifest.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

namespace vanto {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::string lowercasedAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// The first `count` characters (UTF-8 code points) of `text`, or none when it is shorter.
std::optional<std::string> prefixCharacters(const std::string& text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes (10xxxxxx) do not start a character. For "abcdefgh" with count
        // 7, the cut happens at the eighth start, i = 7, giving "abcdefg".
        bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (!startsCharacter) continue;
        if (characters == count) return text.substr(0, i);
        ++characters;
    }
    // Text of exactly count characters is returned whole; shorter text gives none.
    if (characters == count) return text;
    return std::nullopt;
}

std::string trimmed(const std::string& text) {
    const char* kWhitespace = " \t\n\r\v\f";
    auto first = text.find_first_not_of(kWhitespace);
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(kWhitespace);
    return text.substr(first, last - first + 1);
}

std::string stringMember(const nlohmann::json& object, const char* key, const std::string& missing) {
    auto it = object.find(key);
    // A missing key and a non-string value both give the fallback; for example, "tag_name": null
    // yields the default.
    if (it == object.end() || !it->is_string()) return missing;
    return it->get<std::string>();
}

bool isAsciiHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Space plus tab through carriage return: the same set trimmed strips.
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// The first "Commit:" followed by optional white space, an optional backquote and 7 to 40
/// hexadecimal digits gives the commit: its first seven digits, lowercased. Scanned by hand: a
/// backtracking pattern matcher recursed once per space and ran out of stack on long runs.
std::optional<std::string> commitFromBody(const std::string& body) {
    static constexpr std::string_view kLabel = "Commit:";
    constexpr std::size_t kMinimumDigits = 7;
    // Each occurrence is tried in turn, so a label without digits does not hide a later one.
    for (std::size_t label = body.find(kLabel); label != std::string::npos; label = body.find(kLabel, label + 1)) {
        std::size_t at = label + kLabel.size();
        while (at < body.size() && isAsciiSpace(body[at])) ++at;
        if (at < body.size() && body[at] == '`') ++at;
        std::size_t digits = 0;
        while (digits < kMinimumDigits && at + digits < body.size() && isAsciiHexDigit(body[at + digits])) ++digits;
        if (digits == kMinimumDigits) return lowercasedAscii(body.substr(at, kMinimumDigits));
    }
    return std::nullopt;
}

std::optional<std::string> commitFromTarget(const std::string& target) {
    // Any target other than "main" with at least seven characters gives its first seven
    // lowercased; they are not checked for hex digits.
    if (target == "main") return std::nullopt;
    auto prefix = prefixCharacters(target, 7);
    if (!prefix) return std::nullopt;
    return lowercasedAscii(*prefix);
}

std::optional<std::string> firstZipAsset(const nlohmann::json& payload) {
    auto assets = payload.find("assets");
    if (assets == payload.end() || !assets->is_array()) return std::nullopt;
    for (const auto& asset : *assets) {
        if (!asset.is_object()) continue;
        auto name = asset.find("name");
        auto url = asset.find("browser_download_url");
        if (name == asset.end() || !name->is_string() || url == asset.end() || !url->is_string()) continue;
        const auto& nameText = name->get_ref<const std::string&>();
        // The suffix match is case-sensitive, so ".ZIP" does not count; assets lacking string name
        // or address fields are skipped.
        if (nameText.size() >= 4 && nameText.compare(nameText.size() - 4, 4, ".zip") == 0) return url->get<std::string>();
    }
    return std::nullopt;
}

}  // namespace

std::string ReleaseManifest::toJson() const {
    // ordered_json keeps insertion order, so the output always lists version, commitSHA,
    // buildTimestamp, downloadURL.
    nlohmann::ordered_json json;
    json["version"] = version;
    json["commitSHA"] = commitSHA;
    json["buildTimestamp"] = buildTimestamp;
    json["downloadURL"] = downloadURL;
    return json.dump();
}

std::optional<ReleaseManifest> ReleaseManifest::fromJson(std::string_view text) {
    // With exceptions off, bad text yields a discarded value, which is not an object and so gives
    // none.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    ReleaseManifest manifest;
    // All four keys must be present as strings or the result is none; extra keys are ignored.
    for (auto [key, field] : {std::pair{"version", &manifest.version}, std::pair{"commitSHA", &manifest.commitSHA},
                              std::pair{"buildTimestamp", &manifest.buildTimestamp},
                              std::pair{"downloadURL", &manifest.downloadURL}}) {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return std::nullopt;
        *field = it->get<std::string>();
    }
    return manifest;
}

std::string describe(const AppUpdateStatus& status) {
    using namespace update_status;
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            // The final else covers every alternative not tested above, currently the installing
            // state.
            if constexpr (std::is_same_v<T, UpToDate>) return "upToDate(" + value.version + ", " + value.commitSHA + ")";
            else if constexpr (std::is_same_v<T, UpdateAvailable>)
                return "updateAvailable(" + value.manifest.version + ", " + value.manifest.commitSHA + ")";
            else if constexpr (std::is_same_v<T, Failed>) return "failed(" + value.message + ")";
            else if constexpr (std::is_same_v<T, Idle>) return "idle";
            else if constexpr (std::is_same_v<T, Checking>) return "checking";
            else if constexpr (std::is_same_v<T, Downloading>) return "downloading";
            else return "installing";
        },
        status);
}

namespace release {

std::optional<ReleaseManifest> parsePayload(std::string_view bytes, const std::string& defaultVersion,
                                            const std::string& fallbackDownloadURL) {
    auto payload = nlohmann::json::parse(bytes, nullptr, false);
    // A parse error yields a discarded value rather than an exception.
    if (payload.is_discarded() || !payload.is_object()) return std::nullopt;

    const std::string tag = stringMember(payload, "tag_name", defaultVersion);
    const std::string buildTime = stringMember(payload, "published_at", "");
    const std::string body = stringMember(payload, "body", "");
    const std::string target = stringMember(payload, "target_commitish", "");

    auto commit = commitFromBody(body);
    // A commit in the body takes precedence over one taken from the target.
    if (!commit) commit = commitFromTarget(target);

    ReleaseManifest manifest;
    if (tag == "latest") {
        manifest.version = defaultVersion;
    } else {
        manifest.version = tag;
        // Removes every 'v' in the tag, not only a leading one: "v1.2.0" becomes "1.2.0".
        std::erase(manifest.version, 'v');
    }
    // "latest" has only six characters, so shouldOfferUpdate falls back to comparing versions for
    // such a manifest.
    manifest.commitSHA = commit.value_or("latest");
    manifest.buildTimestamp = buildTime;
    manifest.downloadURL = firstZipAsset(payload).value_or(fallbackDownloadURL);
    return manifest;
}

bool shouldOfferUpdate(const std::string& localVersion, const std::string& localCommitSHA,
                       const ReleaseManifest& remote) {
    const std::string local = lowercasedAscii(trimmed(localCommitSHA));
    const std::string remoteCommit = lowercasedAscii(trimmed(remote.commitSHA));
    // Commits are compared only when both have at least seven characters and the local one is not
    // "local-dev"; case and surrounding whitespace are ignored.
    if (!remoteCommit.empty() && local != "local-dev" && !local.empty() && local.size() >= 7 &&
        remoteCommit.size() >= 7) {
        // Any difference in the first seven characters offers the update, even if the remote
        // release is older.
        return local.compare(0, 7, remoteCommit, 0, 7) != 0;
    }
    return compareVersionsNumerically(remote.version, localVersion) > 0;
}

// "1.10" beats "1.9" because 10 > 9; "1.02" equals "1.2"; "1.2" loses to "1.2.1" because it runs
// out first.
int compareVersionsNumerically(std::string_view left, std::string_view right) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < left.size() && j < right.size()) {
        if (isAsciiDigit(left[i]) && isAsciiDigit(right[j])) {
            std::size_t leftEnd = i;
            while (leftEnd < left.size() && isAsciiDigit(left[leftEnd])) ++leftEnd;
            std::size_t rightEnd = j;
            while (rightEnd < right.size() && isAsciiDigit(right[rightEnd])) ++rightEnd;
            // Compare the runs by value: drop leading zeros, then longer is larger, then digit by digit.
            auto leftRun = left.substr(i, leftEnd - i);
            auto rightRun = right.substr(j, rightEnd - j);
            // The min handles all-zero runs: "000" finds no non-zero digit and becomes empty, so
            // it equals "0".
            leftRun.remove_prefix(std::min(leftRun.find_first_not_of('0'), leftRun.size()));
            rightRun.remove_prefix(std::min(rightRun.find_first_not_of('0'), rightRun.size()));
            if (leftRun.size() != rightRun.size()) return leftRun.size() < rightRun.size() ? -1 : 1;
            if (int order = leftRun.compare(rightRun); order != 0) return order < 0 ? -1 : 1;
            i = leftEnd;
            j = rightEnd;
            continue;
        }
        // A digit facing a non-digit is compared by byte too: in "1a" against "1.", 'a' is greater
        // than '.'.
        if (left[i] != right[j]) {
            return static_cast<unsigned char>(left[i]) < static_cast<unsigned char>(right[j]) ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < left.size()) return 1;
    if (j < right.size()) return -1;
    return 0;
}

}  // namespace release
}  // namespace vanto
