#include "Input/AccessibilityPermissionManager.h"

#include <gtest/gtest.h>

#include <fstream>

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

TEST(AccessibilityPermissionManagerTest, UinputMustExistAndBeWritable) {
    testing::TemporaryDirectory folder;
    EXPECT_FALSE(AccessibilityPermissionManager::uinputIsWritable(folder / "uinput"));
    std::ofstream(folder / "uinput") << "";
    EXPECT_TRUE(AccessibilityPermissionManager::uinputIsWritable(folder / "uinput"));
}

}  // namespace
}  // namespace vanto
