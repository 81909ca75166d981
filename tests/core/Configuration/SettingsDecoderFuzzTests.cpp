/*
 * Fuzzes the settings reader by encoding a default settings value, parsing it as JSON and altering
 * it with seeded structural edits before handing the text to the decoder. On odd rounds it also
 * applies text edits. The first test checks every mutated text through loadedSettingsProblem and
 * counts how many texts decode at all, so the run is known to reach more than parser rejections.
 * The second test writes mutated documents into the UserDefaults store at a temporary file and
 * checks that load() stays inside the limits and keeps at least one binding.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Configuration/VantoSettings.h"
#include "SettingsLimits.h"
#include "Utilities/UserDefaults.h"
#include "support/Mutator.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using nlohmann::json;

// Seeded random mutations of stored settings documents: whatever the store holds, the
// decoder never crashes, and a readable document always loads inside the limits.
class SettingsDecoderFuzzTests : public ::testing::Test {
protected:
    // Fixed seed: each test gets a fresh fixture, so each run repeats the same sequence and a
    // failing round can be reproduced.
    testing::Mutator mutator_{20261216};

    // In one draw of four (when below(4) gives 0) the value is a small integer from between(-10,
    // 10). Otherwise it is one entry of a list of numeric extremes, enumeration titles, near-miss
    // strings and empty containers.
    json randomValue() {
        static const std::vector<json> interesting = {
            nullptr, true, false, 0, -1, 1, 3, 4, 5, 2147483647, -2147483648LL, 2147483648LL, 9223372036854775807LL,
            18446744073709551615ULL, 0.0, -0.0, 0.5, 0.81, 1e-300, 1e300, -1e300, 0.8, 0.3, 1.5, 100.5, "",
            "Balanced", "Custom", "No Action", "none", "Precision Crosshair", "Direct Pointer (Absolute)",
            "Three-Finger Swipe Left", "Space Navigation", json::array(), json::object()};
        if (mutator_.below(4) == 0) return mutator_.between(-10, 10);
        return mutator_.pick(interesting);
    }

    void mutateStructure(json& document) {
        // Some steps drop schemaVersion instead, so the document reads as older and takes the
        // migration path. Non-objects are left unchanged.
        if (mutator_.below(5) == 0) {
            if (document.is_object()) document.erase("schemaVersion");
            return;
        }
        mutator_.mutateStructure(document, randomValue());
    }

    // The characters offered are JSON punctuation and characters of numbers and literals, which
    // keeps mutated text close to JSON.
    void mutateText(std::string& text) { mutator_.mutateText(text, "{}[]\",:0e-.tn"); }
};

TEST_F(SettingsDecoderFuzzTests, MutatedDocumentsLoadInsideTheLimits) {
    const json seed = json::parse(*VantoSettings{}.encoded());
    std::size_t readable = 0;
    for (int round = 0; round < 6000; ++round) {
        json document = seed;
        const std::size_t steps = 1 + mutator_.below(6);
        for (std::size_t i = 0; i < steps; ++i) mutateStructure(document);
        std::string text = document.dump();
        // Even rounds keep the text valid JSON, so more documents get past the parser and into
        // field reading.
        if (round % 2 == 1) mutateText(text);

        const std::string problem = testing::loadedSettingsProblem(text);
        ASSERT_TRUE(problem.empty()) << problem << " in " << text;
        if (VantoSettings::decode(text)) ++readable;
    }
    // The mutations reach the reading paths, not just the parser's rejections.
    EXPECT_GT(readable, 500u) << readable;
}

TEST_F(SettingsDecoderFuzzTests, LoadFromMutatedStoreNeverLeavesTheLimits) {
    testing::TemporaryDirectory dir;
    UserDefaults::standard().setFilePath(dir / "defaults.json");
    json seed = json::parse(*VantoSettings{}.encoded());
    seed.erase("schemaVersion");  // an older document: loading migrates and writes it back
    for (int round = 0; round < 60; ++round) {
        json document = seed;
        mutateStructure(document);
        mutateStructure(document);
        // Each round overwrites what the previous load may have migrated and written back.
        UserDefaults::standard().setData(VantoSettings::kStoreKey, document.dump());
        const VantoSettings loaded = VantoSettings::load();
        ASSERT_EQ(testing::settingsLimitViolation(loaded), "") << document.dump();
        ASSERT_GE(loaded.bindings.size(), 1u);
    }
}

}  // namespace
}  // namespace vanto
