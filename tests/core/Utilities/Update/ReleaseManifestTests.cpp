/*
 * Pins down release::parsePayload, which turns a release-service reply into a ReleaseManifest,
 * together with shouldOfferUpdate, compareVersionsNumerically and UpdateCheckSchedule. The parse
 * helper uses 1.4.0 as the running version and kFallback as the archive address, so each case
 * shows where a default comes in. Each table states its rule: where the commit comes from, how the
 * tag becomes a version, which asset gives the download address, and when commits rather than
 * versions decide an offer.
 */
#include <gtest/gtest.h>

#include "Utilities/Update/AppUpdateManager.h"
#include "Utilities/Update/ReleaseManifest.h"
#include "UpdateTestSupport.h"

namespace vanto {
namespace {

using testing::releaseJson;

constexpr const char* kFallback = "https://example.test/fallback/Vanto-Linux.zip";

// Fails the test when no manifest comes back and then returns an empty one, so the caller's
// comparison fails too instead of crashing.
ReleaseManifest parse(const std::string& json, const std::string& defaultVersion = "1.4.0") {
    auto manifest = release::parsePayload(json, defaultVersion, kFallback);
    EXPECT_TRUE(manifest.has_value()) << json;
    return manifest.value_or(ReleaseManifest{});
}

// The body's first line labelled "Commit:", case-sensitive and with backticks allowed, gives seven
// hex digits lowercased if at least seven follow. Failing that, a target of at least seven
// characters gives its first seven lowercased, e.g. Release-Branch becomes release; otherwise the
// commit is latest.
TEST(ReleaseManifest, CommitComesFromTheBodyThenTheTargetThenLatest) {
    struct Case {
        std::string body;
        std::string target;
        std::string commit;
    };
    const Case cases[] = {
        {"Commit: abcdef1234", "main", "abcdef1"},
        {"Built.\\nCommit: `ABCDEF1234567`\\nEnjoy", "main", "abcdef1"},
        {"Commit:abcdef1", "", "abcdef1"},
        {"commit: abcdef1234", "main", "latest"},          // lower-case label: no commit from the body
        {"Commit: abc12", "main", "latest"},               // fewer than 7 hex digits
        {"Commit: abc12", "0123456789ABCDEF0123456789abcdef01234567", "0123456"},
        {"", "feature", "feature"},                        // a seven-letter branch name, lowercased
        {"", "Release-Branch", "release"},
        {"", "main", "latest"},
        {"", "short", "latest"},
        {"Commit: 1234567 and Commit: abcdef0", "", "1234567"},  // the first line wins
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(releaseJson("latest", c.body, c.target)).commitSHA, c.commit) << c.body << " / " << c.target;
    }
}

// Every lowercase v is removed wherever it stands, so 2.0v1-dev loses two and becomes 2.01-de. A
// capital V is kept, and both "latest" and a missing tag give the running version.
TEST(ReleaseManifest, VersionDropsEveryLowercaseVAndLatestMeansTheRunningVersion) {
    EXPECT_EQ(parse(releaseJson("v2.0.1", "", "")).version, "2.0.1");
    EXPECT_EQ(parse(releaseJson("2.0v1-dev", "", "")).version, "2.01-de");
    EXPECT_EQ(parse(releaseJson("V2.0", "", "")).version, "V2.0");
    EXPECT_EQ(parse(releaseJson("latest", "", "")).version, "1.4.0");
    EXPECT_EQ(parse(R"({"body": "Commit: abcdef1"})", "3.0").version, "3.0");  // no tag
}

// Non-object entries, names ending in capital .ZIP and assets without a text download address are
// skipped, and the first remaining zip asset wins. Here that is Vanto-Linux.zip, not second.zip.
// An assets member that is not a list gives the fallback.
TEST(ReleaseManifest, DownloadAddressIsTheFirstZipAssetElseTheFallback) {
    const std::string assets = R"([{"name": "NOTES.md", "browser_download_url": "https://x/notes"},
        {"name": "Other.ZIP", "browser_download_url": "https://x/caps"},
        {"name": "first.zip"}, 7,
        {"name": "Vanto-Linux.zip", "browser_download_url": "https://x/one.zip"},
        {"name": "second.zip", "browser_download_url": "https://x/two.zip"}])";
    EXPECT_EQ(parse(releaseJson("latest", "", "", assets)).downloadURL, "https://x/one.zip");
    EXPECT_EQ(parse(releaseJson("latest", "", "", R"([{"name": "A.ZIP", "browser_download_url": "u"}])")).downloadURL,
              kFallback);
    EXPECT_EQ(parse(releaseJson("latest", "", "", R"({"name": "a.zip"})")).downloadURL, kFallback);
}

// A numeric tag gives the running version, and a null body with a list target gives commit latest.
// published_at becomes the build timestamp, which is empty when missing.
TEST(ReleaseManifest, ReadsTheBuildTimeAndTreatsNonTextMembersAsMissing) {
    auto manifest = parse(R"({"tag_name": 5, "published_at": "2026-05-01T00:00:00Z", "body": null,
                              "target_commitish": ["x"]})");
    EXPECT_EQ(manifest, (ReleaseManifest{"1.4.0", "latest", "2026-05-01T00:00:00Z", kFallback}));
    EXPECT_EQ(parse("{}").buildTimestamp, "");
}

// Empty text, non-JSON, a list, a bare string and truncated JSON all give no manifest.
TEST(ReleaseManifest, UnreadableRepliesGiveNoManifest) {
    for (const char* bytes : {"", "not json", "[1, 2]", "\"text\"", "{\"tag_name\": "}) {
        EXPECT_FALSE(release::parsePayload(bytes, "1.0.0", kFallback).has_value()) << bytes;
    }
}

// toJson writes the four members in declaration order without spaces, and fromJson rejects a
// document missing any of them.
TEST(ReleaseManifest, EncodesItsFourFieldsInOrder) {
    const ReleaseManifest manifest{"1.2", "abcdef1", "2026", "https://x/a.zip"};
    EXPECT_EQ(manifest.toJson(),
              R"({"version":"1.2","commitSHA":"abcdef1","buildTimestamp":"2026","downloadURL":"https://x/a.zip"})");
    EXPECT_EQ(ReleaseManifest::fromJson(manifest.toJson()), manifest);
    EXPECT_FALSE(ReleaseManifest::fromJson(R"({"version": "1"})").has_value());
}

// Commits are trimmed and lowercased, and their first seven characters are compared when both
// sides name one. local-dev, latest and anything shorter than seven fall back to versions, where
// only a numerically greater remote version is offered.
TEST(ShouldOfferUpdate, ComparesCommitsWhenBothNameOneElseVersions) {
    struct Case {
        std::string localVersion;
        std::string localCommit;
        std::string remoteVersion;
        std::string remoteCommit;
        bool offer;
    };
    const Case cases[] = {
        {"1.0.0", "ABCDEF1", "1.0.0", "abcdef1", false},
        {"1.0.0", "  abcdef1999\n", "0.1", "abcdef1", false},  // trimmed, first seven compared
        {"1.0.0", "abcdef1", "0.1", "1234567", true},          // versions not consulted
        {"1.0.0", "local-dev", "1.0.0", "abcdef1", false},     // by version only
        {"1.0.0", "local-dev", "1.0.1", "abcdef1", true},
        {"1.0.0", "", "2.0", "abcdef1", true},
        {"1.0.0", "abc", "1.0.0", "abcdef1", false},
        {"1.0.0", "abcdef1", "1.0.0", "latest", false},  // "latest" is too short: versions, equal
        {"1.9.2", "abcdef1", "1.10.0", "latest", true},
        {"1.10.0", "abcdef1", "1.9.2", "latest", false},
        {"1.0.0", "abcdef1", "1.0.0", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(release::shouldOfferUpdate(c.localVersion, c.localCommit,
                                             ReleaseManifest{c.remoteVersion, c.remoteCommit, "", ""}),
                  c.offer)
            << c.localVersion << " " << c.localCommit << " vs " << c.remoteVersion << " " << c.remoteCommit;
    }
}

// Dot-separated parts compare as numbers, so leading zeros do not count and 1.10 is above 1.9. A
// missing part ranks lower, and trailing text compares as text: 1.0a is below 1.0b.
TEST(ShouldOfferUpdate, OrdersVersionsNumerically) {
    EXPECT_GT(release::compareVersionsNumerically("1.10.0", "1.9.2"), 0);
    EXPECT_LT(release::compareVersionsNumerically("1.9", "1.9.1"), 0);
    EXPECT_EQ(release::compareVersionsNumerically("1.010", "1.10"), 0);
    EXPECT_LT(release::compareVersionsNumerically("1.0a", "1.0b"), 0);
    EXPECT_LT(release::compareVersionsNumerically("2", "10-beta"), 0);
}

// start(100) sets a first deadline at 102.5 and a repeat every 1800 seconds from the start.
// takeDue consumes what is due but reports at most one repeat however many were missed. At
// 3700+3*1800+1 = 9101 it returns 1 and the next deadline is 3700+4*1800 = 10900.
TEST(UpdateCheckSchedule, FirstCheckAfterTwoAndAHalfSecondsThenEveryHalfHour) {
    UpdateCheckSchedule schedule;
    EXPECT_FALSE(schedule.nextDeadline().has_value());
    schedule.start(100);
    EXPECT_DOUBLE_EQ(*schedule.nextDeadline(), 102.5);
    EXPECT_EQ(schedule.takeDue(102.4), 0);
    EXPECT_EQ(schedule.takeDue(102.5), 1);
    EXPECT_DOUBLE_EQ(*schedule.nextDeadline(), 1900);
    EXPECT_EQ(schedule.takeDue(1900), 1);
    EXPECT_DOUBLE_EQ(*schedule.nextDeadline(), 3700);
    EXPECT_EQ(schedule.takeDue(3700 + 3 * 1800 + 1), 1);  // missed repeats run once
    EXPECT_DOUBLE_EQ(*schedule.nextDeadline(), 3700 + 4 * 1800);
}

// A second start adds a first check at 3.5 beside the one at 2.5, so takeDue(3.5) reports 2. It
// also moves the repeat to 1801, and takeDue(1800.5) returning 0 shows the repeat from the first
// start is gone.
TEST(UpdateCheckSchedule, StartingAgainReplacesTheRepeatAndAddsAnotherFirstCheck) {
    UpdateCheckSchedule schedule;
    schedule.start(0);
    schedule.start(1);
    EXPECT_EQ(schedule.takeDue(3.5), 2);
    EXPECT_DOUBLE_EQ(*schedule.nextDeadline(), 1801);
    EXPECT_EQ(schedule.takeDue(1800.5), 0);
}

}  // namespace
}  // namespace vanto
