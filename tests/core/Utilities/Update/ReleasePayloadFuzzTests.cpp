/*
 * Runs readReleasePayload over replies of the release service: a stored corpus, thousands of
 * seeded mutations of it, and a few huge or deeply nested replies. readReleasePayload reports a
 * problem for an unusable commit, a broken JSON round trip, an inconsistent version order or an
 * exception, so every test requires empty problem text.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ReleasePayloadChecks.h"
#include "UpdateTestSupport.h"
#include "support/Mutator.h"

namespace vanto {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every file in this folder is a seed for both the corpus test and the mutation test.
const fs::path kPayloadCorpus = fs::path(VANTO_SOURCE_DIR) / "tests/core/Utilities/Update/fuzz/payloads";

TEST(ReleasePayloadCorpus, SeedsAreReadAndKeptFindingsAreHandled) {
    for (const auto& file : testing::corpusFiles(kPayloadCorpus)) {
        const auto outcome = testing::readReleasePayload(testing::readFile(file));
        EXPECT_EQ(outcome.problem, "") << file;
    }
    // A kept reply whose commit and zip asset address are pinned exactly, beyond passing the
    // general checks.
    const auto latest = release::parsePayload(testing::readFile(kPayloadCorpus / "latest-release.json"),
                                              testing::kRunningVersion, testing::kFallbackArchiveURL);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->commitSHA, "9c2e41b");
    EXPECT_EQ(latest->downloadURL, "https://github.com/vanto-app/Vanto/releases/download/latest/Vanto-Linux.zip");
}

// Seeded random mutations of the release service's reply, of its JSON structure and of its text:
// whatever the service sends, reading it never fails and yields a usable manifest or none.
class ReleasePayloadFuzzTests : public ::testing::Test {
protected:
    // Fixed seed, so every run makes the same mutations and a failing round can be replayed.
    testing::Mutator mutator_{20261218};

    void mutateStructure(json& document) {
        // Wrong types, version-like and commit-like text, seven non-ASCII characters, empty
        // containers and asset lists with wrongly typed members.
        static const std::vector<json> interesting = {
            nullptr, true, false, 0, -1, 1.5, 1e300, "", "latest", "main", "v", "vvv", "v1.4.0", "1.4.0",
            "1.10", "01.4.0", "Commit: abcdef1", "Commit: `ABCDEF1234`", "Commit:", "Vanto-Linux.zip", ".zip",
            "\u00dcn\u00efc\u00f6d\u00e9-br\u00e5nch", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "ABCDEFG",
            json::array(), json::object(),
            json::array({json::object({{"name", "Vanto-Linux.zip"}, {"browser_download_url", 5}})}),
            json::array({json::object({{"name", 5}, {"browser_download_url", "https://example.test/a.zip"}})})};
        json& node = mutator_.randomNode(document);
        // Text grows as well as changes: labels and names with something after them.
        if (node.is_string() && mutator_.below(4) == 0) node = node.get<std::string>() + mutator_.pick(interesting).dump();
        else mutator_.mutateStructure(document, mutator_.pick(interesting));
    }
};

TEST_F(ReleasePayloadFuzzTests, MutatedRepliesGiveAUsableManifestOrNone) {
    std::vector<json> seeds;
    for (const auto& file : testing::corpusFiles(kPayloadCorpus)) seeds.push_back(json::parse(testing::readFile(file)));
    std::size_t read = 0;
    // Each round copies a seed and applies one to five structural mutations. Odd rounds also
    // mutate the serialized text with JSON punctuation and a two-byte UTF-8 character, so those
    // replies may no longer parse.
    for (int round = 0; round < 4000; ++round) {
        json document = mutator_.pick(seeds);
        const std::size_t steps = 1 + mutator_.below(5);
        for (std::size_t i = 0; i < steps; ++i) mutateStructure(document);
        std::string text = document.dump();
        if (round % 2 == 1) mutator_.mutateText(text, "{}[]\",:0e-.tnv\\`\xc3\xa9");

        const auto outcome = testing::readReleasePayload(text);
        ASSERT_EQ(outcome.problem, "") << text;
        if (outcome.read) ++read;
    }
    // More than a quarter of the 4000 rounds must still yield a manifest, so the mutations do not
    // only produce rejected replies.
    EXPECT_GT(read, 1000u) << read;
}

// A million spaces after the commit label and 100,000 labels with nothing after them must still be
// read. A reply that is only nested arrays gives no manifest, while deeply nested assets leave the
// rest of the reply readable, with a commit of latest.
TEST(ReleasePayloadLimits, HugeOrDeepRepliesAreReadWithoutExhaustingTheStack) {
    const std::string spaces(1'000'000, ' ');
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    const struct {
        const char* what;
        std::string reply;
        std::string commit;  // empty: no manifest
    } cases[] = {
        {"long space run after the commit label", testing::releaseJson("latest", "Commit:" + spaces + "abcdef1", "main"), "abcdef1"},
        {"long space run, then no commit", testing::releaseJson("latest", "Commit:" + spaces, "main"), "latest"},
        {"many commit labels", testing::releaseJson("latest", [] {
             std::string body;
             for (int i = 0; i < 100'000; ++i) body += "Commit: ";
             return body;
         }(), "main"), "latest"},
        {"deeply nested arrays", deep, ""},
        {"deeply nested member", R"({"tag_name":"v1","assets":)" + deep + "}", "latest"},
    };
    for (const auto& c : cases) {
        const auto outcome = testing::readReleasePayload(c.reply);
        EXPECT_EQ(outcome.problem, "") << c.what;
        const auto manifest = release::parsePayload(c.reply, testing::kRunningVersion, testing::kFallbackArchiveURL);
        EXPECT_EQ(manifest ? manifest->commitSHA : "", c.commit) << c.what;
    }
}

}  // namespace
}  // namespace vanto
