#include "Camera/ReplayFrameSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "core/Camera/FakeVideoDevice.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using testing::eventually;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

// A 2×2 binary PPM of one colour.
void writeImage(const std::filesystem::path& file, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::ofstream out(file, std::ios::binary);
    out << "P6\n2 2\n255\n";
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(r)).put(static_cast<char>(g)).put(static_cast<char>(b));
}

// Folder with red, green and blue images (in file-name order) and files to pass over.
class ReplayTest : public ::testing::Test {
protected:
    TemporaryDirectory folder;
    void SetUp() override {
        writeImage(folder / "b.ppm", 0, 255, 0);
        writeImage(folder / "a.ppm", 255, 0, 0);
        writeImage(folder / "c.PPM", 0, 0, 255);
        std::ofstream(folder / "d.ppm") << "not an image";
        std::ofstream(folder / "notes.txt") << "P6\n";
    }

    // Reads frames from the replay device; returns the red, green, blue initial of each.
    static std::string readColours(VideoDevice& device, int count) {
        std::string colours;
        for (int i = 0; i < count; ++i) {
            const auto result = device.readFrame([&](const VideoFrameView& view) {
                const std::uint8_t* pixel = view.data;  // B, G, R, A
                colours += pixel[2] ? 'r' : pixel[1] ? 'g' : pixel[0] ? 'b' : '?';
            });
            if (result == VideoDevice::ReadResult::endOfStream) colours += '.';
            if (result == VideoDevice::ReadResult::timeout) colours += '_';
        }
        return colours;
    }
};

TEST_F(ReplayTest, PlaysTheImagesInNameOrderAtItsRate) {
    constexpr double kFramesPerSecond = 40;
    auto device = makeReplayDeviceSystem(folder.path(), {kFramesPerSecond, false})->open(folder.path());
    ASSERT_TRUE(device->canCapture());
    const auto options = device->formatOptions();
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].width, 2);
    EXPECT_EQ(options[0].maxFramesPerSecond, kFramesPerSecond);
    device->setFormat(options[0]);
    device->startStreaming();

    const auto start = std::chrono::steady_clock::now();
    // The broken d.ppm is skipped when its turn comes; then the replay is over.
    EXPECT_EQ(readColours(*device, 5), "rgb_.");
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed.count(), 3 / kFramesPerSecond);  // four turns, the first at once
}

TEST_F(ReplayTest, LoopsAndCanBeInterrupted) {
    auto device = makeReplayDeviceSystem(folder.path(), {1000, true})->open(folder.path());
    device->startStreaming();
    EXPECT_EQ(readColours(*device, 6), "rgb_rg");

    auto slow = makeReplayDeviceSystem(folder.path(), {0.01, true})->open(folder.path());
    slow->startStreaming();
    EXPECT_EQ(readColours(*slow, 1), "r");
    std::thread stopper([&] { slow->interrupt(); });
    EXPECT_EQ(slow->readFrame([](const VideoFrameView&) {}), VideoDevice::ReadResult::interrupted);
    stopper.join();
}

TEST_F(ReplayTest, SourceDeliversFramesThroughTheCameraPipeline) {
    ReplayFrameSource source(folder.path(), {200, true});
    std::atomic<int> frames{0};
    source.setFrameHandler([&](const PixelBuffer& frame) {
        if (frame.width == 2 && frame.height == 2) ++frames;
    });
    source.startCapture();
    EXPECT_TRUE(source.isRunning());
    ASSERT_TRUE(eventually([&] { return frames >= 3; }));
    ASSERT_TRUE(source.latestPreviewFrame());
    source.stopCapture();
    source.camera().sessionQueue().drain();
    EXPECT_FALSE(source.isRunning());
}

TEST_F(ReplayTest, AFolderWithoutImagesCannotStart) {
    TemporaryDirectory empty;
    std::ofstream(empty / "readme.txt") << "nothing";
    ReplayFrameSource source(empty.path());
    try {
        source.startCapture();
        FAIL() << "expected an error";
    } catch (const CameraError& error) {
        EXPECT_EQ(std::string(error.what()), "No images to replay in " + empty.path().string() + ".");
    }
    EXPECT_FALSE(source.isRunning());

    ReplayFrameSource missing(empty / "missing");
    try {
        missing.startCapture();
        FAIL() << "expected an error";
    } catch (const CameraError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Cannot read the replay folder", 0), 0u) << error.what();
    }
}

TEST_F(ReplayTest, TheEnvironmentVariableSelectsTheReplay) {
    {
        ScopedEnvironment replay("VANTO_CAMERA_REPLAY", folder.path().c_str());
        EXPECT_EQ(makeDefaultVideoDeviceSystem()->devicePaths(), std::vector<std::string>{folder.path().string()});
    }
    ScopedEnvironment unset("VANTO_CAMERA_REPLAY", "");
    for (const auto& path : makeDefaultVideoDeviceSystem()->devicePaths()) EXPECT_EQ(path.rfind("/dev/video", 0), 0u);
}

}  // namespace
}  // namespace vanto
