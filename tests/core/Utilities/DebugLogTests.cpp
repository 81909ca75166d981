/*
 * Tests the debug log: its on/off switch, which comes from an environment variable or a stored
 * user default and is read once per process, and the log file's location, line format and restart
 * once the file is past a size limit. Each test gets a fresh temporary directory that holds both
 * the user-defaults file and XDG_STATE_HOME, so the log lands in dir_/state/vanto. SetUp and
 * TearDown both clear the cached switch, and TearDown first waits for queued writes.
 */
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "Utilities/DebugLog.h"
#include "Utilities/UserDefaults.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using testing::readFile;

using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

class DebugLogTests : public ::testing::Test {
protected:
    void SetUp() override {
        // Sends stored defaults into the temporary directory, so switch values set by a test stay
        // there.
        UserDefaults::standard().setFilePath(dir_ / "config/defaults.json");
        DebugLog::resetSwitchForTesting();
    }
    void TearDown() override {
        // Waits before resetting, so no queued write is still running when the temporary directory
        // is removed after TearDown.
        DebugLog::waitForPendingWrites();
        DebugLog::resetSwitchForTesting();
    }

    TemporaryDirectory dir_;
    // Must be declared after dir_: its initializer reads dir_.path(), and members are initialized
    // in declaration order.
    ScopedEnvironment state_{"XDG_STATE_HOME", (dir_.path() / "state").c_str()};
};

TEST_F(DebugLogTests, SwitchFromEnvironmentOrUserDefaults) {
    struct Case {
        const char* environment;
        std::optional<bool> stored;
        bool enabled;
    };
    // From the rows: "1" enables even when false is stored; "true" is not an on value, so the
    // stored default decides; an unset variable falls back to the stored value, and an absent
    // value means off; "0" with nothing stored is off.
    const Case cases[] = {
        {"1", false, true}, {"1", std::nullopt, true}, {"true", true, true}, {"true", false, false},
        {nullptr, std::nullopt, false}, {nullptr, true, true}, {"0", std::nullopt, false},
    };
    for (const Case& c : cases) {
        ScopedEnvironment env(DebugLog::kEnvironmentVariable, c.environment);
        if (c.stored) UserDefaults::standard().set(DebugLog::kUserDefaultsKey, *c.stored);
        else UserDefaults::standard().remove(DebugLog::kUserDefaultsKey);
        // Clears the cached switch so isEnabled reads this row's environment and default afresh.
        DebugLog::resetSwitchForTesting();
        EXPECT_EQ(DebugLog::isEnabled(), c.enabled) << (c.environment ? c.environment : "(unset)");
    }
}

TEST_F(DebugLogTests, SwitchIsReadOncePerProcess) {
    ScopedEnvironment env(DebugLog::kEnvironmentVariable, "1");
    EXPECT_TRUE(DebugLog::isEnabled());
    ::unsetenv(DebugLog::kEnvironmentVariable);
    EXPECT_TRUE(DebugLog::isEnabled());
}

TEST_F(DebugLogTests, OffSwitchNeverBuildsTheMessage) {
    ScopedEnvironment env(DebugLog::kEnvironmentVariable, nullptr);
    bool built = false;
    // The message is built by a closure, so an off switch can skip building it; built stays false
    // only if the closure is never called.
    DebugLog::log([&] {
        built = true;
        return std::string("never");
    });
    DebugLog::waitForPendingWrites();
    EXPECT_FALSE(built);
    // With nothing written, the file is not even created.
    EXPECT_FALSE(std::filesystem::exists(DebugLog::fileURL()));
}

TEST_F(DebugLogTests, LinesHaveTimestampSpaceMessageAndCreateTheFolder) {
    ScopedEnvironment env(DebugLog::kEnvironmentVariable, "1");
    // The path follows XDG_STATE_HOME as set by the fixture.
    EXPECT_EQ(DebugLog::fileURL(), dir_.path() / "state/vanto/vanto-debug.log");
    DebugLog::log([] { return std::string("first line"); });
    DebugLog::log([] { return std::string("second"); });
    DebugLog::waitForPendingWrites();
    const std::string text = readFile(DebugLog::fileURL());
    // Each line is a UTC timestamp to the second ending in Z, one space, the message and a
    // newline, with lines in call order.
    const std::regex line(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z first line\n\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z second\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST_F(DebugLogTests, FileIsStartedAnewOncePastTheLimit) {
    ScopedEnvironment env(DebugLog::kEnvironmentVariable, "1");
    // The folder is made by hand because the test writes the file itself before any log call.
    std::filesystem::create_directories(DebugLog::fileURL().parent_path());
    // Exactly at the limit: appended to.
    std::ofstream(DebugLog::fileURL(), std::ios::binary) << std::string(DebugLog::kMaxFileSizeBytes, 'x');
    // A file of exactly kMaxFileSizeBytes is not yet past the limit, so this line is appended.
    DebugLog::log([] { return std::string("appended"); });
    DebugLog::waitForPendingWrites();
    const std::string grown = readFile(DebugLog::fileURL());
    EXPECT_GT(grown.size(), DebugLog::kMaxFileSizeBytes);
    // 9 is the length of "appended\n".
    EXPECT_EQ(grown.substr(grown.size() - 9), "appended\n");
    // Now past it: the next line starts a new file.
    DebugLog::log([] { return std::string("fresh"); });
    DebugLog::waitForPendingWrites();
    const std::string fresh = readFile(DebugLog::fileURL());
    // The new file holds one line only: timestamp, space, "fresh" and newline, so its size is the
    // timestamp length plus 7.
    EXPECT_EQ(fresh.size(), DebugLog::iso8601Timestamp().size() + std::string(" fresh\n").size());
}

}  // namespace
}  // namespace vanto
