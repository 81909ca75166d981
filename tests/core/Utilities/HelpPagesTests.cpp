/*
 * Tests three help-page helpers. One finds bundled help pages under the build tree. One turns a
 * path into a percent-encoded file URL. One hands that URL to the desktop opener found on PATH as
 * a single argument that no shell parses.
 */
#include "Utilities/HelpPages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/Camera/FakeVideoDevice.h"
#include "support/TemporaryDirectory.h"

namespace vanto::help {
namespace {

using vanto::testing::eventually;
using vanto::testing::ScopedEnvironment;
using vanto::testing::TemporaryDirectory;

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HelpPagesTest, PagesShipNextToTheExecutables) {
    // Test programs live in <build>/tests, the application in <build>/bin: both find <build>/share.
    const auto camera = findPage(HelpPage::cameraAccess, searchDirectories());
    const auto input = findPage(HelpPage::inputAccess, searchDirectories());
    ASSERT_TRUE(camera);
    ASSERT_TRUE(input);
    // The page is found in share/vanto/help under the build directory.
    EXPECT_EQ(camera->parent_path(), std::filesystem::path(VANTO_BINARY_DIR) / "share/vanto/help");
    EXPECT_NE(readFile(*camera).find("sudo usermod -aG video"), std::string::npos);
    const std::string inputPage = readFile(*input);
    EXPECT_NE(inputPage.find("XTest"), std::string::npos);
    EXPECT_NE(inputPage.find("/dev/uinput"), std::string::npos);

    TemporaryDirectory empty;
    // A search directory without the page yields no result.
    EXPECT_FALSE(findPage(HelpPage::cameraAccess, {empty.path()}));
}

TEST(HelpPagesTest, FileURLsEncodeEverythingButPlainCharacters) {
    EXPECT_EQ(fileURL("/opt/vanto/help/camera-access.html"), "file:///opt/vanto/help/camera-access.html");
    // Space, quote, semicolon, dollar, parentheses, hash, question mark and percent are all
    // percent-encoded, and the accented letter becomes its two UTF-8 bytes; slashes, dots and
    // hyphens stay as they are.
    EXPECT_EQ(fileURL("/a b/'x';$(rm)#?%/é.html"), "file:///a%20b/%27x%27%3B%24%28rm%29%23%3F%25/%C3%A9.html");
}

// The opener gets the address as one argument, never through a shell.
TEST(HelpPagesTest, OpensAddressesWithTheDesktopOpenerWithoutAShell) {
    TemporaryDirectory bin;
    const auto record = bin / "arguments";
    const auto opener = bin / "xdg-open";
    // The fake opener writes its argument count and each argument, each followed by '|', to a
    // temporary file and then moves it into place, so the test never reads a half-written record.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << record.string() << ".tmp\"\n/bin/mv \""
                          << record.string() << ".tmp\" \"" << record.string() << "\"\n";
    ::chmod(opener.c_str(), 0755);
    // PATH holds only the fake opener's directory.
    ScopedEnvironment path("PATH", bin.path().c_str());

    // The URL holds quotes and semicolons; if a shell parsed it, the touch command would create
    // the pwned file.
    const std::string url = "file:///tmp/x y/';touch " + (bin / "pwned").string() + ";'.html";
    ASSERT_TRUE(openURL(url));
    // The opener may finish after openURL returns, so the test polls for the record.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(record); }));
    // Exactly one argument, and it is the URL unchanged.
    EXPECT_EQ(readFile(record), "1|" + url + "|");
    EXPECT_FALSE(std::filesystem::exists(bin / "pwned"));

    TemporaryDirectory nothing;
    ScopedEnvironment emptyPath("PATH", nothing.path().c_str());
    // With no opener on PATH, openURL reports failure.
    EXPECT_FALSE(openURL(url));
}

}  // namespace
}  // namespace vanto::help
