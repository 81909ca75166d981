#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Configuration/VantoSettings.h"
#include "SettingsLimits.h"
#include "Utilities/UserDefaults.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using nlohmann::json;

// Seeded random mutations of stored settings documents: whatever the store holds, the
// decoder never crashes, and a readable document always loads inside the limits.
class SettingsDecoderFuzzTests : public ::testing::Test {
protected:
    std::mt19937_64 random_{20261216};

    std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }

    json randomValue() {
        static const std::vector<json> interesting = {
            nullptr, true, false, 0, -1, 1, 3, 4, 5, 2147483647, -2147483648LL, 2147483648LL, 9223372036854775807LL,
            18446744073709551615ULL, 0.0, -0.0, 0.5, 0.81, 1e-300, 1e300, -1e300, 0.8, 0.3, 1.5, 100.5, "",
            "Balanced", "Custom", "No Action", "none", "Precision Crosshair", "Direct Pointer (Absolute)",
            "Three-Finger Swipe Left", "Space Navigation", json::array(), json::object()};
        if (below(4) == 0) return std::uniform_real_distribution<double>(-10, 10)(random_);
        return interesting[below(interesting.size())];
    }

    /// A random value inside `node` (the node itself included) to be changed.
    json& randomNode(json& node) {
        json* current = &node;
        while (current->is_structured() && !current->empty() && below(3) != 0) {
            auto it = current->begin();
            std::advance(it, static_cast<long>(below(current->size())));
            current = &*it;
        }
        return *current;
    }

    void mutateStructure(json& document) {
        json& node = randomNode(document);
        switch (below(5)) {
            case 0: node = randomValue(); break;
            case 1:
                if (node.is_object() && !node.empty()) node.erase(std::next(node.begin(), static_cast<long>(below(node.size()))));
                break;
            case 2:
                if (node.is_array() && !node.empty()) node.push_back(node[below(node.size())]);
                break;
            case 3:
                if (node.is_array() && node.size() > 1) std::swap(node[0], node[node.size() - 1]);
                break;
            default:
                if (document.is_object()) document.erase("schemaVersion");
                break;
        }
    }

    void mutateText(std::string& text) {
        const std::size_t edits = 1 + below(4);
        for (std::size_t i = 0; i < edits && !text.empty(); ++i) {
            const std::size_t at = below(text.size());
            switch (below(3)) {
                case 0: text[at] = static_cast<char>(below(256)); break;
                case 1: text.erase(at, 1 + below(8)); break;
                default: text.insert(at, 1, "{}[]\",:0e-.tn"[below(13)]); break;
            }
        }
    }
};

TEST_F(SettingsDecoderFuzzTests, MutatedDocumentsLoadInsideTheLimits) {
    const json seed = json::parse(*VantoSettings{}.encoded());
    std::size_t readable = 0;
    for (int round = 0; round < 6000; ++round) {
        json document = seed;
        const std::size_t steps = 1 + below(6);
        for (std::size_t i = 0; i < steps; ++i) mutateStructure(document);
        std::string text = document.dump();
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
        UserDefaults::standard().setData(VantoSettings::kStoreKey, document.dump());
        const VantoSettings loaded = VantoSettings::load();
        ASSERT_EQ(testing::settingsLimitViolation(loaded), "") << document.dump();
        ASSERT_GE(loaded.bindings.size(), 1u);
    }
}

}  // namespace
}  // namespace vanto
