// What a Linux desktop needs to list and show Vanto: the installed desktop entry and icons, and
// windows and a tray item that the desktop can match to them.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTimer>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "App/VantoApp.h"
#include "Features/Common/ApplicationIcon.h"
#include "MenuBar/MenuBarController.h"
#include "support/TemporaryDirectory.h"

// Xlib's macros (None, Bool, ...) clash with the headers above: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vanto {
namespace {

namespace fs = std::filesystem;

// Every hicolor size the install must provide; each PNG must exist at exactly this size.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

struct ProcessResult {
    // Stays -1 on a timeout, a failed start or a crash, so those cases never equal the success
    // code 0.
    int exitCode = -1;
    QString output;
};

ProcessResult runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Merges stderr into stdout, so a failure message carries everything the program printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits at most 120 seconds; a process that has not finished by then counts as failed, with
    // Qt's error text as the output.
    if (!process.waitForFinished(120'000)) return {-1, "did not finish: " + process.errorString()};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

/// The keys of a desktop entry's main group.
std::map<QString, QString> readDesktopEntry(const fs::path& file) {
    QFile input(QString::fromStdString(file.string()));
    std::map<QString, QString> keys;
    // A file that cannot be opened yields an empty map, so every later key check fails.
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
    // Only keys under [Desktop Entry] count; any later group header turns this off, so its keys
    // cannot overwrite the main ones.
    bool inMainGroup = false;
    for (const QString& line : QString::fromUtf8(input.readAll()).split('\n')) {
        if (line.startsWith('[')) inMainGroup = line == "[Desktop Entry]";
        // Requiring equals > 0 skips lines with no '=' or with '=' first. For example, "Exec=vanto
        // --x" has '=' at index 4, which gives key "Exec" and value "vanto --x".
        const auto equals = line.indexOf('=');
        if (inMainGroup && equals > 0) keys[line.left(equals)] = line.mid(equals + 1);
    }
    return keys;
}

// Installs the build into three prefixes and checks the entry and icons for each. The expected
// Exec shows the quoting the entry needs: a path with a space is wrapped in double quotes, and its
// dollar sign is preceded by two backslashes.
TEST(DesktopIntegrationX11Tests, InstallGivesAValidEntryAndTheIconInTheUsualSizes) {
    testing::TemporaryDirectory folder;
    const struct {
        const char* what;
        fs::path prefix;
        QString exec;  // the entry's Exec
    } cases[] = {
        {"plain prefix", folder / "usr", QString::fromStdString((folder / "usr/bin/vanto").string())},
        {"prefix with a space and a dollar", folder / "my $apps",
         "\"" + QString::fromStdString((folder / "my \\\\$apps/bin/vanto").string()) + "\""},
        // A bundle is unpacked anywhere; its entry names the program on the PATH.
        {"release bundle", folder / "release/Vanto.app", "vanto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs the real install step of the configured build with the case's prefix; a nonzero
        // exit stops this case and prints the install output.
        const auto install = runProgram(VANTO_CMAKE_COMMAND, {"--install", VANTO_BINARY_DIR, "--prefix",
                                                              QString::fromStdString(c.prefix.string())});
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();

        const fs::path entry = c.prefix / "share/applications" / (std::string(kApplicationIconName) + ".desktop");
        const auto validation = runProgram("desktop-file-validate", {QString::fromStdString(entry.string())});
        EXPECT_EQ(validation.exitCode, 0) << validation.output.toStdString();
        // Requires empty output as well as exit code 0, so any message the validator prints fails
        // the test.
        EXPECT_EQ(validation.output.toStdString(), "");

        // The same keys must match for every prefix except Exec, which depends on the case.
        auto keys = readDesktopEntry(entry);
        EXPECT_EQ(keys["Type"], "Application");
        EXPECT_EQ(keys["Name"], kApplicationName);
        EXPECT_EQ(keys["Comment"], "Touchless Linux Gesture Control");
        EXPECT_EQ(keys["Exec"], c.exec);
        EXPECT_EQ(keys["Icon"], kApplicationIconName);
        EXPECT_EQ(keys["StartupWMClass"], kApplicationName);
        EXPECT_EQ(keys["Categories"], "Utility;Accessibility;");
        EXPECT_TRUE(fs::is_regular_file(c.prefix / "bin/vanto"));

        for (int size : kIconSizes) {
            const std::string name = std::to_string(size) + "x" + std::to_string(size);
            const QImage icon(QString::fromStdString(
                (c.prefix / "share/icons/hicolor" / name / "apps" / (std::string(kApplicationIconName) + ".png")).string()));
            ASSERT_FALSE(icon.isNull()) << name;
            EXPECT_EQ(icon.size(), QSize(size, size)) << name;
            // The logo's rounded square: clear corners, an opaque middle.
            EXPECT_LT(qAlpha(icon.pixel(0, 0)), 64) << name;
            EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << name;
        }
    }
}

// Runs the real app for one event-loop turn. A zero-delay timer reads the main window's X11 class
// hint and the icon names of the window and the tray item, then quits, so the checks run after
// exec() returns 0.
TEST(DesktopIntegrationX11Tests, WindowsAndTrayItemCarryTheEntrysClassAndIconName) {
    int argc = 1;
    char name[] = "vanto";
    char* argv[] = {name, nullptr};
    VantoApp app(argc, argv);
    std::string windowClass;
    QString windowIconName;
    QString trayIconName;
    QTimer::singleShot(0, [&] {
        // Null when not running on X11; windowClass then stays empty and the class check fails.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        XClassHint hint{};
        if (x11 && XGetClassHint(x11->display(), app.mainWindow().winId(), &hint)) {
            windowClass = hint.res_class;
            // XGetClassHint allocates both strings, so both are freed with XFree once the class
            // has been copied.
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        windowIconName = app.mainWindow().windowIcon().name();
        // Without a tray item, trayIconName stays empty and its check fails.
        if (auto* tray = MenuBarController::shared().statusItem()) trayIconName = tray->icon().name();
        QApplication::quit();
    });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(windowClass, kApplicationName);
    EXPECT_EQ(windowIconName, kApplicationIconName);
    EXPECT_EQ(trayIconName, kApplicationIconName);
    // The desktop file name the app reports must equal the name under which the entry and icons
    // were installed.
    EXPECT_EQ(QGuiApplication::desktopFileName(), kApplicationIconName);
}

}  // namespace
}  // namespace vanto
