/*
 * Tests the replay camera, which plays the image files of a folder as video frames: playback in
 * file-name order at a set rate, skipping unreadable or oversized images, looping, interruption,
 * folder problems, and selection through VANTO_CAMERA_REPLAY. ManualClock makes timing exact,
 * since each wait jumps its time straight to the deadline. The ReplayTest fixture gives every test
 * a folder of red, green and blue images plus decoys. In the options seen here the first value is
 * frames per second, the second is false for a single pass (ending in endOfStream) and true for
 * looping, and the third is the clock.
 */
#include "Camera/ReplayFrameSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Camera/FakeVideoDevice.h"
#include "support/DebugLogCapture.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using testing::eventually;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

// A 2×2 binary PPM of one colour.
void writeImage(const std::filesystem::path& file, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::ofstream out(file, std::ios::binary);
    // Binary PPM header: width 2, height 2, maximum 255, then four RGB pixels.
    out << "P6\n2 2\n255\n";
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(r)).put(static_cast<char>(g)).put(static_cast<char>(b));
}

// Folder with red, green and blue images (in file-name order) and files to pass over.
class ReplayTest : public ::testing::Test {
protected:
    TemporaryDirectory folder;
    void SetUp() override {
        // Written out of name order, so the red, green, blue playback must come from sorting
        // names; c.PPM checks that an upper-case extension counts and d.ppm is a broken image with
        // an image extension.
        writeImage(folder / "b.ppm", 0, 255, 0);
        writeImage(folder / "a.ppm", 255, 0, 0);
        writeImage(folder / "c.PPM", 0, 0, 255);
        std::ofstream(folder / "d.ppm") << "not an image";
        std::ofstream(folder / "notes.txt") << "P6\n";
    }

    /// The red, green or blue initial of a frame's colour.
    static char colourOf(const VideoFrameView& view) {
        const std::uint8_t* pixel = view.data;  // B, G, R, A
        // Frames arrive as BGRA, so red is byte 2; a black pixel gives '?'.
        return pixel[2] ? 'r' : pixel[1] ? 'g' : pixel[0] ? 'b' : '?';
    }

    // Reads frames from the replay device; returns the red, green, blue initial of each.
    static std::string readColours(VideoDevice& device, int count) {
        std::string colours;
        for (int i = 0; i < count; ++i) {
            const auto result = device.readFrame([&](const VideoFrameView& view) { colours += colourOf(view); });
            // Besides the colour added by the callback, endOfStream adds '.', a timeout adds '_'
            // and an interrupted read adds nothing.
            if (result == VideoDevice::ReadResult::endOfStream) colours += '.';
            if (result == VideoDevice::ReadResult::timeout) colours += '_';
        }
        return colours;
    }
};

// A replay clock that never sleeps: a wait moves its time on to the deadline.
class ManualClock final : public ReplayClock {
public:
    TimePoint now() override { return now_; }
    bool waitUntil(TimePoint deadline) override {
        // A pending interrupt fails the next wait without moving time; otherwise time only moves
        // forward.
        if (std::exchange(interrupted_, false)) return false;
        now_ = std::max(now_, deadline);
        return true;
    }
    void interrupt() override { interrupted_ = true; }
    void advance(std::chrono::milliseconds time) { now_ += time; }
    /// Milliseconds since the clock's start.
    long long elapsedMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - TimePoint{}).count(); }

private:
    TimePoint now_{};
    bool interrupted_ = false;
};

TEST_F(ReplayTest, PlaysTheImagesInNameOrderAtItsRate) {
    auto clock = std::make_shared<ManualClock>();
    // 40 frames per second means a turn every 25 ms, and the replay makes a single pass.
    auto device = makeReplayDeviceSystem(folder.path(), {40, false, clock})->open(folder.path());
    ASSERT_TRUE(device->canCapture());
    const auto options = device->formatOptions();
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].width, 2);
    EXPECT_EQ(options[0].maxFramesPerSecond, 40);
    device->setFormat(options[0]);
    device->startStreaming();

    // Each turn 25 ms after the one before, the first at once. The broken d.ppm is skipped when
    // its turn comes; then the replay is over.
    std::vector<std::pair<char, long long>> frames;
    std::string results;
    for (int i = 0; i < 5; ++i) {
        const auto result = device->readFrame([&](const VideoFrameView& view) {
            frames.emplace_back(colourOf(view), clock->elapsedMs());
        });
        results += result == VideoDevice::ReadResult::frame ? 'f' : result == VideoDevice::ReadResult::timeout ? '_' : '.';
        if (result == VideoDevice::ReadResult::timeout) {
            // The timeout is d.ppm's turn, the fourth, at 3 × 25 = 75 ms.
            EXPECT_EQ(clock->elapsedMs(), 75);
        }
    }
    // Three frames, a timeout for d.ppm, then the end of the single pass.
    EXPECT_EQ(results, "fff_.");
    EXPECT_EQ(frames, (std::vector<std::pair<char, long long>>{{'r', 0}, {'g', 25}, {'b', 50}}));
}

TEST_F(ReplayTest, AReplayThatFallsBehindCarriesOnFromNowInsteadOfBursting) {
    auto clock = std::make_shared<ManualClock>();
    auto device = makeReplayDeviceSystem(folder.path(), {40, true, clock})->open(folder.path());
    device->startStreaming();
    std::vector<long long> times;
    const auto read = [&](std::chrono::milliseconds handling) {
        device->readFrame([&](const VideoFrameView&) {
            times.push_back(clock->elapsedMs());
            clock->advance(handling);
        });
    };
    // The first frame comes at 0 ms and its handler moves the clock to 100 ms, past the turns at
    // 25, 50 and 75.
    read(std::chrono::milliseconds(100));  // the frame handler took four turns' time
    read(std::chrono::milliseconds(0));
    read(std::chrono::milliseconds(0));
    // The next frame comes at once at 100 ms and the one after at 100 + 25 = 125 ms, not in a
    // burst at the missed turns.
    EXPECT_EQ(times, (std::vector<long long>{0, 100, 125}));
}

TEST_F(ReplayTest, AnUnreadableImageIsReportedOnceWhateverTheLoops) {
    testing::DebugLogCapture log;
    auto device = makeReplayDeviceSystem(folder.path(), {1000, true, std::make_shared<ManualClock>()})
                      ->open(folder.path());
    device->startStreaming();
    // Twelve reads at 1000 frames per second cover three loops of red, green, blue and d.ppm's
    // timeout; d.ppm is met three times but logged once.
    EXPECT_EQ(readColours(*device, 12), "rgb_rgb_rgb_");
    EXPECT_EQ(log.takeLines(), std::vector<std::string>{"Camera: replay skips unreadable image " +
                                                        (folder / "d.ppm").string()});
}

TEST_F(ReplayTest, LoopsAndCanBeInterrupted) {
    auto device = makeReplayDeviceSystem(folder.path(), {1000, true, std::make_shared<ManualClock>()})
                      ->open(folder.path());
    device->startStreaming();
    // After d.ppm's timeout the second loop starts again at red.
    EXPECT_EQ(readColours(*device, 6), "rgb_rg");

    // At 0.01 frames per second a turn is 100 seconds on the default clock: the first frame comes
    // at once, and the second read would wait, so only the interrupt from another thread ends it.
    auto slow = makeReplayDeviceSystem(folder.path(), {0.01, true})->open(folder.path());
    slow->startStreaming();
    EXPECT_EQ(readColours(*slow, 1), "r");
    std::thread stopper([&] { slow->interrupt(); });
    EXPECT_EQ(slow->readFrame([](const VideoFrameView&) {}), VideoDevice::ReadResult::interrupted);
    stopper.join();
}

TEST_F(ReplayTest, SourceDeliversFramesThroughTheCameraPipeline) {
    // 200 frames per second, looping, on the default clock.
    ReplayFrameSource source(folder.path(), {200, true});
    std::atomic<int> frames{0};
    source.setFrameHandler([&](const PixelBuffer& frame) {
        if (frame.width == 2 && frame.height == 2) ++frames;
    });
    source.startCapture();
    EXPECT_TRUE(source.isRunning());
    // Waits up to five seconds for three 2×2 frames from the camera pipeline.
    ASSERT_TRUE(eventually([&] { return frames >= 3; }));
    ASSERT_TRUE(source.latestPreviewFrame());
    source.stopCapture();
    // Drains the camera's session queue so the stop has run before isRunning is checked.
    source.camera().sessionQueue().drain();
    EXPECT_FALSE(source.isRunning());
}

TEST_F(ReplayTest, AFolderWithoutImagesCannotStart) {
    testing::DebugLogCapture log;
    TemporaryDirectory empty;
    std::ofstream(empty / "readme.txt") << "nothing";
    ReplayFrameSource source(empty.path());
    // Tracking retries the start twice a second: the failure is logged the first time only.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            source.startCapture();
            FAIL() << "expected an error";
        } catch (const CameraError& error) {
            // The error text names the folder exactly, with a closing full stop.
            EXPECT_EQ(std::string(error.what()), "No images to replay in " + empty.path().string() + ".");
        }
    }
    EXPECT_FALSE(source.isRunning());
    // Three failed starts leave one log line, prefixed "Camera: cannot start: ".
    EXPECT_EQ(log.takeLines(), std::vector<std::string>{"Camera: cannot start: No images to replay in " +
                                                        empty.path().string() + "."});

    // A folder that does not exist is no camera; one that cannot be listed says why.
    ReplayFrameSource missing(empty / "missing");
    // The message of a missing folder is not checked here, only that it throws.
    EXPECT_THROW(missing.startCapture(), CameraError);
    std::ofstream(empty / "file") << "x";
    ReplayFrameSource notAFolder(empty / "file");
    try {
        notAFolder.startCapture();
        FAIL() << "expected an error";
    } catch (const CameraError& error) {
        // rfind at position 0 returns 0 only when the message starts with the prefix.
        EXPECT_EQ(std::string(error.what()).rfind("Cannot read the replay folder", 0), 0u) << error.what();
    }
}

// A huge image is refused from its header, before its pixels take memory, and named once on
// standard error and in the log however often its turn comes and however often the replay starts.
TEST_F(ReplayTest, AnImageAboveTheSizeLimitIsSkippedFromItsHeaderAndNamedOnce) {
    struct Case {
        ImageSize size;
        bool allowed;
    };
    // A side may be at most 4096 pixels and the area at most 16000000: 4096 × 3906 = 15998976
    // passes, 4096 × 4096 = 16777216 fails on area alone, and 4097 on either side fails.
    const Case limits[] = {
        {{4096, 3906}, true}, {{4097, 1}, false}, {{1, 4097}, false}, {{4096, 4096}, false}, {{12000, 12000}, false},
    };
    for (const Case& c : limits) {
        EXPECT_EQ(isReplayImageSizeAllowed(c.size), c.allowed) << c.size.width << " x " << c.size.height;
    }

    testing::DebugLogCapture log;
    TemporaryDirectory huge;
    writeImage(huge / "a.ppm", 255, 0, 0);
    // Only a header, with no pixel data, claiming 12000 × 12000.
    std::ofstream(huge / "b.ppm") << "P6\n12000 12000\n255\n";  // the header alone tells the size
    auto system = makeReplayDeviceSystem(huge.path(), {1000, true, std::make_shared<ManualClock>()});
    ::testing::internal::CaptureStderr();
    // Two devices opened from the same system, to check the message is not repeated on a second
    // start.
    for (int start = 0; start < 2; ++start) {
        auto device = system->open(huge.path());
        device->startStreaming();
        // b.ppm's turn is a timeout in every loop.
        EXPECT_EQ(readColours(*device, 6), "r_r_r_");
    }
    const std::string message = "Camera: replay skips " + (huge / "b.ppm").string() +
                                ": 12000 x 12000 pixels is more than 4096 pixels on a side or 16000000 pixels";
    // Standard error carries a "vanto: " prefix; the log line is the bare message.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vanto: " + message + "\n");
    EXPECT_EQ(log.takeLines(), std::vector<std::string>{message});
}

// A mistyped VANTO_CAMERA_REPLAY is named once, on standard error and in the log, however many
// parts of the program ask for the camera.
TEST_F(ReplayTest, AFolderThatCannotPlayIsNamedOnce) {
    TemporaryDirectory root;
    std::filesystem::create_directories(root / "empty");
    std::filesystem::create_directories(root / "garbage");
    std::ofstream(root / "garbage/a.png") << "random bytes";
    std::ofstream(root / "garbage/b.jpg") << "";
    std::filesystem::create_directories(root / "huge");
    // 5000 pixels wide is over the 4096 side limit, so this folder has no playable image despite
    // its .ppm name.
    std::ofstream(root / "huge/a.png.ppm") << "P6\n5000 20\n255\n";
    std::ofstream(root / "file") << "x";
    const std::string noImage =
        " (VANTO_CAMERA_REPLAY) holds no readable image (PNG, JPEG, BMP, TGA, PPM, PGM or GIF of at most 4096 "
        "pixels on a side)";
    struct Case {
        std::filesystem::path folder;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {root / "missing", " (VANTO_CAMERA_REPLAY) does not exist"},
        {root / "file", " (VANTO_CAMERA_REPLAY) is not a folder"},
        {root / "empty", noImage},
        {root / "garbage", noImage},
        {root / "huge", noImage},
        {folder.path(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        // Each problem reads "the replay folder <path>" plus its reason; the fixture's own folder
        // has none.
        const auto expected = c.problem ? std::optional("the replay folder " + c.folder.string() + *c.problem)
                                        : std::nullopt;
        EXPECT_EQ(replayFolderProblem(c.folder), expected);

        testing::DebugLogCapture log;
        ScopedEnvironment replay("VANTO_CAMERA_REPLAY", c.folder.c_str());
        ::testing::internal::CaptureStderr();
        // Called twice to show the problem is printed and logged only once.
        makeDefaultVideoDeviceSystem();
        makeDefaultVideoDeviceSystem();
        const std::string errors = ::testing::internal::GetCapturedStderr();
        // Standard error adds "vanto: Camera: " before the problem.
        EXPECT_EQ(errors, expected ? "vanto: Camera: " + *expected + "\n" : "");
        EXPECT_EQ(log.takeLines().size(), expected ? 1u : 0u);
    }
}

TEST_F(ReplayTest, TheEnvironmentVariableSelectsTheReplay) {
    {
        ScopedEnvironment replay("VANTO_CAMERA_REPLAY", folder.path().c_str());
        EXPECT_EQ(makeDefaultVideoDeviceSystem()->devicePaths(), std::vector<std::string>{folder.path().string()});
    }
    // An empty value selects no replay, so every device path listed is a /dev/video node; with no
    // such nodes the loop checks nothing.
    ScopedEnvironment unset("VANTO_CAMERA_REPLAY", "");
    for (const auto& path : makeDefaultVideoDeviceSystem()->devicePaths()) EXPECT_EQ(path.rfind("/dev/video", 0), 0u);
}

}  // namespace
}  // namespace vanto
