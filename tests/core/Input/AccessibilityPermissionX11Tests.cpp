#include "Input/AccessibilityPermissionManager.h"

#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

TEST(AccessibilityPermissionX11Test, AsksTheDisplayForXTest) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/test";
    EXPECT_TRUE(AccessibilityPermissionManager::displayHasXTest());
    {
        testing::ScopedEnvironment unreachable("DISPLAY", ":4711");
        EXPECT_FALSE(AccessibilityPermissionManager::displayHasXTest());
    }
    testing::ScopedEnvironment none("DISPLAY", nullptr);
    EXPECT_FALSE(AccessibilityPermissionManager::displayHasXTest());
}

}  // namespace
}  // namespace vanto
