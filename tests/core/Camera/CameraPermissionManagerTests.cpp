/*
 * Tests that CameraPermissionManager works out camera access from a FakeVideoDeviceSystem: no
 * device nodes reads as notDetermined, nodes that all refuse opening read as denied, and one
 * openable node reads as authorized. Each case builds a fresh manager over devicesWith and a
 * Recorder, whose opener logs every help page the manager asks to show. A replay folder stands in
 * for a camera through makeReplayDeviceSystem and follows the same three states.
 */
#include "Camera/CameraPermissionManager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Camera/ReplayFrameSource.h"
#include "core/Camera/FakeVideoDevice.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using help::HelpPage;
using testing::FakeVideoDeviceSystem;

// Collects every help page the manager asks to open; the opener captures this, so the Recorder
// must outlive any manager given its opener, as it does in each test below.
struct Recorder {
    std::vector<HelpPage> opened;
    help::PageOpener opener() {
        return [this](HelpPage page) { opened.push_back(page); };
    }
};

// Nodes: whether each /dev/video* node may be opened.
std::shared_ptr<FakeVideoDeviceSystem> devicesWith(const std::vector<bool>& accessible) {
    // Node i gets the path /dev/video<i>, so {false, true} makes /dev/video0 refused and
    // /dev/video1 openable.
    auto devices = std::make_shared<FakeVideoDeviceSystem>();
    for (std::size_t i = 0; i < accessible.size(); ++i) {
        devices->addNode("/dev/video" + std::to_string(i))->accessible = accessible[i];
    }
    return devices;
}

TEST(CameraPermissionManagerTest, StatusFollowsWhetherADeviceCanBeOpened) {
    struct Case {
        const char* name;
        std::vector<bool> nodes;
        CameraAuthorizationStatus status;
        bool granted;
        bool answered;  // what a person asking on a screen is told
    };
    // With no camera, requestAccess still returns true while askForAccess returns false; only an
    // openable node makes both true.
    const Case cases[] = {
        {"no camera", {}, CameraAuthorizationStatus::notDetermined, true, false},
        {"none may be opened", {false, false}, CameraAuthorizationStatus::denied, false, false},
        {"one may be opened", {false, true}, CameraAuthorizationStatus::authorized, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        CameraPermissionManager manager(devicesWith(c.nodes), recorder.opener());
        EXPECT_EQ(manager.status(), c.status);
        EXPECT_EQ(manager.isAuthorized(), c.status == CameraAuthorizationStatus::authorized);
        EXPECT_EQ(manager.requestAccess(), c.granted);
        EXPECT_EQ(manager.askForAccess(), c.answered);
        // None of the four queries opens a help page, whatever the access state.
        EXPECT_TRUE(recorder.opened.empty());
    }
}

TEST(CameraPermissionManagerTest, PromptOrOpenSettingsOpensTheCameraPageUnlessAccessIsGiven) {
    struct Case {
        const char* name;
        std::vector<bool> nodes;
        bool result;
        std::vector<HelpPage> opened;
    };
    // promptOrOpenSettings returns true only while access is not determined, and then opens
    // nothing; authorized and denied both open the camera access page exactly once.
    const Case cases[] = {
        {"not determined", {}, true, {}},
        {"authorized", {true}, false, {HelpPage::cameraAccess}},
        {"denied", {false}, false, {HelpPage::cameraAccess}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        CameraPermissionManager manager(devicesWith(c.nodes), recorder.opener());
        EXPECT_EQ(manager.promptOrOpenSettings(), c.result);
        EXPECT_EQ(recorder.opened, c.opened);
    }
    Recorder recorder;
    // The temporary manager lives to the end of the statement; the page opens even with no camera
    // at all.
    CameraPermissionManager(devicesWith({}), recorder.opener()).openSystemSettingsCameraPrivacy();
    EXPECT_EQ(recorder.opened, std::vector<HelpPage>{HelpPage::cameraAccess});
}

TEST(CameraPermissionManagerTest, AChangedGrantIsSeenAtTheNextRead) {
    auto devices = std::make_shared<FakeVideoDeviceSystem>();
    auto node = devices->addNode("/dev/video0");
    node->accessible = false;
    // A null opener is enough here because nothing in this test asks for a help page.
    CameraPermissionManager manager(devices, nullptr);
    EXPECT_FALSE(manager.isAuthorized());
    // Status is read from the device system on each call, not cached, so this flip shows at the
    // next read.
    node->accessible = true;
    EXPECT_TRUE(manager.isAuthorized());
}

// A replay folder is a camera; a mistyped one is no camera at all rather than a refusal, and one
// that cannot be read is refused.
TEST(CameraPermissionManagerTest, AReplayFolderIsAnAuthorizedCamera) {
    testing::TemporaryDirectory folder;
    EXPECT_EQ(CameraPermissionManager(makeReplayDeviceSystem(folder.path()), nullptr).status(),
              CameraAuthorizationStatus::authorized);
    EXPECT_EQ(CameraPermissionManager(makeReplayDeviceSystem(folder / "missing"), nullptr).status(),
              CameraAuthorizationStatus::notDetermined);
    // A plain file in place of a folder: it exists but cannot be listed, which reads as denied.
    std::ofstream(folder / "file") << "x";
    EXPECT_EQ(CameraPermissionManager(makeReplayDeviceSystem(folder / "file"), nullptr).status(),
              CameraAuthorizationStatus::denied);
}

}  // namespace
}  // namespace vanto
