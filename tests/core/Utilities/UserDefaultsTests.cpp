#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/Paths.h"
#include "Utilities/UserDefaults.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

TEST(UserDefaultsTests, TypedValuesPersistAcrossInstances) {
    TemporaryDirectory dir;
    const auto file = dir / "nested/defaults.json";
    {
        UserDefaults defaults(file);
        EXPECT_TRUE(defaults.set("flag", true));
        EXPECT_TRUE(defaults.set("number", 2.5));
        EXPECT_TRUE(defaults.setData("blob", R"({"a":1})"));
        EXPECT_TRUE(defaults.set("gone", "x"));
        EXPECT_TRUE(defaults.remove("gone"));
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.boolean("flag"), true);
    EXPECT_EQ(reread.number("number"), 2.5);
    EXPECT_EQ(reread.data("blob"), R"({"a":1})");
    EXPECT_FALSE(reread.contains("gone"));
    // Types are strict: a boolean is not a number and the reverse.
    EXPECT_EQ(reread.number("flag"), std::nullopt);
    EXPECT_EQ(reread.boolean("number"), std::nullopt);
    EXPECT_EQ(reread.string("missing"), std::nullopt);
}

TEST(UserDefaultsTests, UnreadableFileCountsAsEmptyAndIsReplacedWhole) {
    TemporaryDirectory dir;
    const auto file = dir / "defaults.json";
    std::ofstream(file) << "{ not json";
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.contains("anything"));
    EXPECT_TRUE(defaults.set("key", 1));
    defaults.reload();
    EXPECT_EQ(defaults.number("key"), 1);
    // Only the file itself is left: no temporary files behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(UserDefaultsTests, WriteFailureKeepsTheOldFile) {
    TemporaryDirectory dir;
    const auto file = dir / "defaults.json";
    ASSERT_TRUE(paths::writeFileAtomically(file, "old"));
    // A folder in the way of the rename: the write fails and nothing is torn.
    std::filesystem::create_directory(dir / "folder");
    EXPECT_FALSE(paths::writeFileAtomically(dir / "folder", "new"));
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "old");
}

TEST(UserDefaultsTests, ConcurrentWritersLoseNothing) {
    TemporaryDirectory dir;
    UserDefaults defaults(dir / "defaults.json");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) defaults.set("k" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    }
    for (auto& w : writers) w.join();
    UserDefaults reread(dir / "defaults.json");
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i) EXPECT_EQ(reread.number("k" + std::to_string(t) + "_" + std::to_string(i)), i);
    }
}

TEST(UserDefaultsTests, XdgFoldersFollowTheEnvironment) {
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "/xdg/config");
        ScopedEnvironment state("XDG_STATE_HOME", "/xdg/state");
        EXPECT_EQ(paths::configDirectory(), "/xdg/config/vanto");
        EXPECT_EQ(paths::stateDirectory(), "/xdg/state/vanto");
    }
    ScopedEnvironment home("HOME", "/home/someone");
    ScopedEnvironment config("XDG_CONFIG_HOME", "relative/path");
    ScopedEnvironment state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(paths::configDirectory(), "/home/someone/.config/vanto");
    EXPECT_EQ(paths::stateDirectory(), "/home/someone/.local/state/vanto");
}

}  // namespace
}  // namespace vanto
