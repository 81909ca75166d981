/*
 * Tests UserDefaults, a JSON file of typed values, together with the paths helpers it saves
 * through. The cases cover typed values that survive a new instance, an unparseable file copied
 * aside before the first write replaces it, and a failed save reported once while the value still
 * applies in memory. They also cover saves through a symbolic link, writes from several threads,
 * and config and state folders chosen from XDG variables. Each test works in its own
 * TemporaryDirectory, and DebugLogCapture collects the debug log lines a test checks.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/Paths.h"
#include "Utilities/UserDefaults.h"
#include "support/DebugLogCapture.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using testing::readFile;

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
        // A removed key is gone after rereading, not stored as an empty value.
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

// Counts every entry, folders included, to check that no temporary files remain.
std::size_t filesIn(const std::filesystem::path& folder) {
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    return entries;
}

TEST(UserDefaultsTests, AnUnreadableFileCountsAsEmptyAndIsKeptBeforeTheFirstWriteReplacesIt) {
    testing::DebugLogCapture log;
    TemporaryDirectory dir;
    const auto file = dir / "defaults.json";
    const auto kept = dir / "defaults.json.unreadable";
    // The trailing comma makes the JSON unparseable.
    const std::string typo = "{\n  \"com.vanto.debugLog\": true,\n  \"key\": 1,\n}\n";  // a trailing comma
    std::ofstream(file) << typo;
    UserDefaults defaults(file);
    // The copy's path is the file's path with ".unreadable" appended, and it is known before any
    // copy exists.
    EXPECT_EQ(defaults.unreadableCopyPath(), kept);
    EXPECT_FALSE(defaults.contains("key"));
    EXPECT_EQ(readFile(file), typo) << "reading leaves the file alone";
    EXPECT_FALSE(std::filesystem::exists(kept));

    // The first write copies the unreadable file aside, logs one line, and only then replaces the
    // original.
    EXPECT_TRUE(defaults.set("key", 2));
    EXPECT_EQ(readFile(kept), typo);
    EXPECT_EQ(log.takeLines(), std::vector<std::string>{"Preferences: the unreadable preferences file was kept as " +
                                                        kept.string() + " before it was replaced"});
    defaults.reload();
    EXPECT_EQ(defaults.number("key"), 2);
    EXPECT_TRUE(defaults.set("key", 3));  // a readable file is not kept again
    EXPECT_EQ(readFile(kept), typo);
    EXPECT_TRUE(log.takeLines().empty());
    // Just defaults.json and defaults.json.unreadable.
    EXPECT_EQ(filesIn(dir.path()), 2u) << "no temporary files left behind";

    // The newest unreadable file is the one kept; an empty file has nothing to keep.
    std::ofstream(file) << "[1, 2]";
    defaults.reload();
    EXPECT_TRUE(defaults.set("key", 4));
    EXPECT_EQ(readFile(kept), "[1, 2]");
    std::filesystem::remove(kept);
    // A file holding only a newline counts as empty, so the next write makes no copy.
    std::ofstream(file, std::ios::trunc) << "\n";
    defaults.reload();
    EXPECT_TRUE(defaults.set("key", 5));
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(UserDefaultsTests, AValueItsReaderCannotUseKeepsTheFileBeforeTheNextWrite) {
    TemporaryDirectory dir;
    const auto file = dir / "defaults.json";
    UserDefaults defaults(file);
    ASSERT_TRUE(defaults.set("document", "{ unreadable"));
    const std::string before = readFile(file);
    // Marks the stored value as unusable by its reader; the copy is made at the next write, not
    // now.
    defaults.keepFileBeforeNextWrite("document");
    EXPECT_FALSE(std::filesystem::exists(defaults.unreadableCopyPath()));
    EXPECT_TRUE(defaults.set("document", "{}"));
    // The copy holds the file as it was before this write.
    EXPECT_EQ(readFile(defaults.unreadableCopyPath()), before);
}

TEST(UserDefaultsTests, WriteFailureKeepsTheOldFile) {
    TemporaryDirectory dir;
    const auto file = dir / "defaults.json";
    ASSERT_TRUE(paths::writeFileAtomically(file, "old"));
    // A folder in the way of the rename: the write fails and nothing is torn.
    std::filesystem::create_directory(dir / "folder");
    // The destination is a folder, so the write fails.
    EXPECT_FALSE(paths::writeFileAtomically(dir / "folder", "new"));
    EXPECT_EQ(readFile(file), "old");
}

// A save that cannot be written is reported once (the file and the system's reason) on standard
// error and in the debug log; the value still applies in memory, and the same failure on the
// next step of a slider says nothing more.
TEST(UserDefaultsTests, AFailedSaveIsReportedOnceWithTheFileAndTheReason) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& config)> spoil;
        const char* reason;
        // Cases whose permission check the superuser bypasses, so they are skipped when running as
        // root.
        bool defeatedByRoot;
    };
    const Case cases[] = {
        {"a file where the folder should be", [](const auto& config) { std::ofstream(config) << "x"; },
         "Not a directory", false},
        {"a folder where the file should be",
         [](const auto& config) { std::filesystem::create_directories(config / "defaults.json"); },
         "Is a directory", false},
        {"a read-only folder",
         [](const auto& config) {
             std::filesystem::create_directories(config);
             ::chmod(config.c_str(), 0500);
         },
         "Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.defeatedByRoot && ::geteuid() == 0) continue;  // the superuser writes anyway
        testing::DebugLogCapture log;
        TemporaryDirectory dir;
        const auto config = dir / "vanto";
        const auto file = config / "defaults.json";
        c.spoil(config);
        UserDefaults defaults(file);
        ::testing::internal::CaptureStderr();
        // Two failing saves in a row, as consecutive slider steps would make.
        EXPECT_FALSE(defaults.set("scale", 2.0));
        EXPECT_FALSE(defaults.set("scale", 2.05));
        const std::string errors = ::testing::internal::GetCapturedStderr();
        // The latest value is held in memory despite both failures.
        EXPECT_EQ(defaults.number("scale"), 2.05) << "the choice applies for this run";
        const std::string expected = "Preferences: cannot save " + file.string() + ": " + c.reason;
        // rfind with position 0 returns 0 only when errors starts with the prefix.
        EXPECT_EQ(errors.rfind("vanto: " + expected, 0), 0u) << errors;
        // One newline means a single report for both failures.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        const auto lines = log.takeLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(expected, 0), 0u) << lines[0];
        ::chmod(config.c_str(), 0700);
    }
}

// Dotfile managers link the settings file into a repository: a save goes through the link to
// its target, in the target's folder, and keeps the target's permissions.
TEST(UserDefaultsTests, ASaveWritesThroughASymbolicLinkAndKeepsTheFileMode) {
    TemporaryDirectory dir;
    const auto dotfiles = dir / "dotfiles";
    std::filesystem::create_directories(dotfiles);
    std::filesystem::create_directories(dir / "config");
    const auto target = dotfiles / "defaults.json";
    std::ofstream(target) << "{}\n";
    ::chmod(target.c_str(), 0644);
    const auto link = dir / "config/defaults.json";
    // A relative target, resolved from the link's own folder.
    std::filesystem::create_symlink("../dotfiles/defaults.json", link);

    UserDefaults defaults(link);
    ASSERT_TRUE(defaults.set("scale", 2.0));
    // The save replaces the target's contents, leaving the link a link.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(UserDefaults(target).number("scale"), 2.0);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // 07777 keeps only permission bits, dropping the file-type bits.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(filesIn(dir / "config"), 1u) << "no temporary file is left beside the link";
    EXPECT_EQ(filesIn(dotfiles), 1u);
}

TEST(UserDefaultsTests, ConcurrentWritersLoseNothing) {
    TemporaryDirectory dir;
    UserDefaults defaults(dir / "defaults.json");
    std::vector<std::thread> writers;
    // 4 threads each write 25 distinct keys through one instance, 100 keys in all.
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) defaults.set("k" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    }
    for (auto& w : writers) w.join();
    // A fresh instance reads the disk, so every key must have reached the file, not just memory.
    UserDefaults reread(dir / "defaults.json");
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i) EXPECT_EQ(reread.number("k" + std::to_string(t) + "_" + std::to_string(i)), i);
    }
}

TEST(UserDefaultsTests, XdgFoldersFollowTheEnvironment) {
    {
        // Absolute XDG values are used as given, with "vanto" appended.
        ScopedEnvironment config("XDG_CONFIG_HOME", "/xdg/config");
        ScopedEnvironment state("XDG_STATE_HOME", "/xdg/state");
        EXPECT_EQ(paths::configDirectory(), "/xdg/config/vanto");
        EXPECT_EQ(paths::stateDirectory(), "/xdg/state/vanto");
    }
    ScopedEnvironment home("HOME", "/home/someone");
    // A relative XDG_CONFIG_HOME is ignored, falling back to HOME/.config.
    ScopedEnvironment config("XDG_CONFIG_HOME", "relative/path");
    // nullptr unsets the variable, so the state folder falls back to HOME/.local/state.
    ScopedEnvironment state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(paths::configDirectory(), "/home/someone/.config/vanto");
    EXPECT_EQ(paths::stateDirectory(), "/home/someone/.local/state/vanto");
}

}  // namespace
}  // namespace vanto
