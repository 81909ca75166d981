#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vanto::help {

/// The local help pages shipped with the application.
enum class HelpPage {
    cameraAccess,  ///< how to give Vanto the camera (the `video` group)
    inputAccess,   ///< how to let Vanto post input events (X11 XTest, /dev/uinput)
};

/// "camera-access.html", "input-access.html".
std::string fileName(HelpPage page);

/// Where the pages are looked for, in order: `<executable>/../share/vanto/help` (the
/// build tree and an installed tree alike), then the install prefix's folder.
std::vector<std::filesystem::path> searchDirectories();

/// The page's file in the first of `directories` that has it.
std::optional<std::filesystem::path> findPage(HelpPage page, const std::vector<std::filesystem::path>& directories);

/// "file://" and the absolute path, with every byte outside the unreserved set and "/"
/// percent-encoded.
std::string fileURL(const std::filesystem::path& path);

/// Hands `url` to the desktop's URL opener (`xdg-open`) as a single argument, without a
/// shell, and returns at once (the opener is reaped in the background). False when it
/// could not be started.
bool openURL(const std::string& url);

/// Opens the page in the user's browser; does nothing when the page cannot be found.
void openPage(HelpPage page);

/// How the permission managers open a page; tests install a recorder.
using PageOpener = std::function<void(HelpPage)>;

}  // namespace vanto::help
