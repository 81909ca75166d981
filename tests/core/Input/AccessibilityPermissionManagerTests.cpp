#include "Input/AccessibilityPermissionManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

TEST(AccessibilityPermissionManagerTest, TrustedWhenXTestOrUinputCanBeUsed) {
    struct Case {
        bool xtest;
        bool uinput;
        bool trusted;
    };
    for (const auto& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true},
                          Case{true, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "xtest " << c.xtest << ", uinput " << c.uinput);
        AccessibilityPermissionManager manager({[&] { return c.xtest; }, [&] { return c.uinput; }}, nullptr);
        EXPECT_EQ(manager.isTrusted(), c.trusted);
    }
}

TEST(AccessibilityPermissionManagerTest, OpeningTheSettingsOpensTheInputPage) {
    std::vector<help::HelpPage> opened;
    AccessibilityPermissionManager manager({[] { return true; }, [] { return true; }},
                                           [&](help::HelpPage page) { opened.push_back(page); });
    manager.openAccessibilitySettings();
    EXPECT_EQ(opened, std::vector<help::HelpPage>{help::HelpPage::inputAccess});
}

TEST(AccessibilityPermissionManagerTest, EachDisplayIsAskedOnceUnlessItCouldNotBeReached) {
    std::map<std::string, std::optional<bool>> displays{{":0", true}, {":1", false}, {":2", std::nullopt}};
    std::vector<std::string> asked;
    AccessibilityPermissionManager::DisplayAnswers answers([&](const std::string& name) {
        asked.push_back(name);
        return displays[name];
    });
    for (int check = 0; check < 3; ++check) {
        EXPECT_TRUE(answers.hasXTest(":0"));
        EXPECT_FALSE(answers.hasXTest(":1"));
        EXPECT_FALSE(answers.hasXTest(":2"));
    }
    EXPECT_EQ(asked, (std::vector<std::string>{":0", ":1", ":2", ":2", ":2"}));
    displays[":2"] = true;  // its server has started
    EXPECT_TRUE(answers.hasXTest(":2"));
    EXPECT_TRUE(answers.hasXTest(":2"));
    EXPECT_EQ(asked.size(), 6u);
}

TEST(AccessibilityPermissionManagerTest, UinputMustExistAndBeWritable) {
    testing::TemporaryDirectory folder;
    EXPECT_FALSE(AccessibilityPermissionManager::uinputIsWritable(folder / "uinput"));
    std::ofstream(folder / "uinput") << "";
    EXPECT_TRUE(AccessibilityPermissionManager::uinputIsWritable(folder / "uinput"));
}

}  // namespace
}  // namespace vanto
