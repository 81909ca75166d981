/*
 * Tests CameraManager over a fake device system: device choice, start errors, frame delivery and
 * dropping, unplugging, concurrent start and stop, and the V4L2 node listing. The fixture's
 * recorder stores the first byte of each delivered frame, which is the marker the fake node was
 * given in push(marker), and notes any delivery made off the output queue. Results that arrive
 * later are polled with `eventually`. Draining the session or output queue makes a test wait until
 * the queued work is done before it checks counts.
 */
#include "Camera/CameraManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <latch>

#include "core/Camera/FakeVideoDevice.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using testing::eventually;
using testing::FakeCameraNode;
using testing::FakeVideoDeviceSystem;

class CameraManagerTest : public ::testing::Test {
protected:
    // A fresh fake device system for each test; nodes are added with addNode.
    std::shared_ptr<FakeVideoDeviceSystem> devices = std::make_shared<FakeVideoDeviceSystem>();

    // Frames delivered to the handler, by marker.
    std::mutex mutex;
    std::vector<int> delivered;
    // Starts true and is only ever set to false, so one delivery off the output queue keeps it
    // false.
    std::atomic<bool> deliveredOnOutputQueue{true};

    void installRecorder(CameraManager& camera) {
        camera.setFrameHandler([this, &camera](const PixelBuffer& frame) {
            // Read on the delivering thread, before the lock is taken.
            if (!camera.outputQueue().isCurrent()) deliveredOnOutputQueue = false;
            std::lock_guard guard(mutex);
            delivered.push_back(frame.row(0)[0]);
        });
    }
    std::vector<int> deliveredMarkers() {
        std::lock_guard guard(mutex);
        return delivered;
    }
};

// With no nodes at all, startCapture throws synchronously with domain Vanto.CameraManager and code
// -1.
TEST_F(CameraManagerTest, NoDeviceThrowsNoCameraFound) {
    CameraManager camera(devices);
    try {
        camera.startCapture();
        FAIL() << "expected an error";
    } catch (const CameraError& error) {
        EXPECT_STREQ(error.what(), "No camera found.");
        EXPECT_EQ(error.domain(), "Vanto.CameraManager");
        EXPECT_EQ(error.code(), -1);
    }
    EXPECT_FALSE(camera.isRunning());
}

// video0 cannot capture, so it is opened and closed again. video1 refuses with EACCES. video2
// opens. video3 is never tried, because the search stops at the first camera.
TEST_F(CameraManagerTest, UsesTheFirstNodeThatOpensAsACamera) {
    auto metadata = devices->addNode("/dev/video0");
    metadata->canCapture = false;
    auto locked = devices->addNode("/dev/video1");
    locked->openErrno = EACCES;
    auto first = devices->addNode("/dev/video2");
    auto second = devices->addNode("/dev/video3");

    CameraManager camera(devices);
    camera.startCapture();
    EXPECT_TRUE(camera.isRunning());
    EXPECT_EQ(camera.activeDeviceName(), "Fake /dev/video2");
    EXPECT_EQ(metadata->openCount(), 1);
    EXPECT_EQ(metadata->closeCount(), 1);
    EXPECT_EQ(first->openCount(), 1);
    EXPECT_EQ(second->openCount(), 0);
}

// A start that fails throws the device's own message and leaves nothing open.
TEST_F(CameraManagerTest, FailedStartsThrowTheDeviceMessage) {
    struct Case {
        const char* name;
        void (*setUp)(FakeCameraNode&);
        const char* message;
        int code;
    };
    // Each case fails at a different step: open, set format, or start streaming. The message holds
    // the path and the errno text, and the code is the errno.
    const Case cases[] = {
        {"open refused", [](FakeCameraNode& n) { n.openErrno = EACCES; }, "Cannot open /dev/video0: Permission denied",
         EACCES},
        {"format refused", [](FakeCameraNode& n) { n.setFormatErrno = EINVAL; },
         "Cannot set the format of /dev/video0: Invalid argument", EINVAL},
        {"device busy", [](FakeCameraNode& n) { n.startErrno = EBUSY; },
         "Cannot start streaming from /dev/video0: Device or resource busy", EBUSY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto system = std::make_shared<FakeVideoDeviceSystem>();
        auto node = system->addNode("/dev/video0");
        c.setUp(*node);
        CameraManager camera(system);
        try {
            camera.startCapture();
            ADD_FAILURE() << "expected an error";
        } catch (const CameraError& error) {
            EXPECT_STREQ(error.what(), c.message);
            EXPECT_EQ(error.code(), c.code);
        }
        EXPECT_FALSE(camera.isRunning());
        // Whatever was opened has been closed again.
        EXPECT_EQ(node->openCount(), node->closeCount());
    }
}

TEST_F(CameraManagerTest, DeliversBGRAFramesOnTheOutputQueueAndToThePreview) {
    auto node = devices->addNode("/dev/video0");
    CameraManager camera(devices);
    installRecorder(camera);
    // No preview exists before the first start.
    EXPECT_FALSE(camera.latestPreviewFrame());
    camera.startCapture();

    node->push(7);
    ASSERT_TRUE(eventually([&] { return deliveredMarkers().size() == 1; }));
    EXPECT_EQ(deliveredMarkers(), std::vector<int>{7});
    EXPECT_TRUE(deliveredOnOutputQueue);

    const auto preview = camera.latestPreviewFrame();
    ASSERT_TRUE(preview);
    // Sequences start at 1. row(0)[3] is the alpha byte of the first BGRA pixel, and it is
    // expected to be 255.
    EXPECT_EQ(preview->sequence, 1u);
    EXPECT_EQ(preview->buffer.width, 2);
    EXPECT_EQ(preview->buffer.height, 1);
    EXPECT_EQ(preview->buffer.row(0)[3], 255);
}

TEST_F(CameraManagerTest, StartWhileRunningKeepsTheSession) {
    auto node = devices->addNode("/dev/video0");
    CameraManager camera(devices);
    camera.startCapture();
    // A second start while running does not open the device again.
    camera.startCapture();
    EXPECT_EQ(node->openCount(), 1);
    EXPECT_TRUE(camera.isRunning());
}

TEST_F(CameraManagerTest, StopRightAfterStartEndsStoppedWithTheDeviceClosed) {
    auto node = devices->addNode("/dev/video0");
    CameraManager camera(devices);
    camera.startCapture();
    node->push(1);
    ASSERT_TRUE(eventually([&] { return camera.latestPreviewFrame().has_value(); }));
    camera.stopCapture();
    // Draining the session queue lets the stop finish. A stopped camera also drops its preview.
    camera.sessionQueue().drain();
    EXPECT_FALSE(camera.isRunning());
    EXPECT_EQ(node->closeCount(), 1);
    EXPECT_FALSE(camera.latestPreviewFrame());

    camera.startCapture();  // each start opens the device afresh
    EXPECT_EQ(node->openCount(), 2);
}

// The handler is busy with one frame while five more arrive: only the newest of them follows.
TEST_F(CameraManagerTest, LateFramesAreDroppedForTheNewest) {
    auto node = devices->addNode("/dev/video0");
    CameraManager camera(devices);
    // `busy` says the handler holds frame 0; `release` lets it go on.
    std::latch busy(1), release(1);
    camera.setFrameHandler([&](const PixelBuffer& frame) {
        if (frame.row(0)[0] == 0) {
            busy.count_down();
            release.wait();
        }
        std::lock_guard guard(mutex);
        delivered.push_back(frame.row(0)[0]);
    });
    camera.startCapture();
    node->push(0);
    busy.wait();
    // Five frames arrive while the handler is blocked on frame 0.
    for (std::uint8_t marker = 1; marker <= 5; ++marker) node->push(marker);
    node->waitUntilConsumed();
    // The frames 0 to 5 get sequences 1 to 6, so reaching 6 means capture has taken all six while
    // delivery is still stuck on the first.
    ASSERT_TRUE(eventually([&] { return camera.latestPreviewFrame()->sequence == 6; }));
    release.count_down();
    camera.outputQueue().drain();
    // Frames 1 to 4 were each replaced by the next, so only 5 followed 0.
    EXPECT_EQ(deliveredMarkers(), (std::vector<int>{0, 5}));
}

TEST_F(CameraManagerTest, FramesWithoutAHandlerAreDroppedAndAReplacedHandlerGetsTheNextOnes) {
    auto node = devices->addNode("/dev/video0");
    CameraManager camera(devices);
    camera.startCapture();
    node->push(1);
    // Frame 1 arrives with no handler: it reaches only the preview.
    ASSERT_TRUE(eventually([&] { return camera.latestPreviewFrame().has_value(); }));
    // Draining first leaves no delivery of frame 1 pending when the handler is set.
    camera.outputQueue().drain();

    std::vector<int> old;
    camera.setFrameHandler([&](const PixelBuffer& frame) { old.push_back(frame.row(0)[0]); });
    node->push(2);
    ASSERT_TRUE(eventually([&] { return camera.latestPreviewFrame()->sequence == 2; }));
    camera.outputQueue().drain();
    // The handler is replaced after frame 2 was delivered, so frame 3 reaches only the recorder.
    installRecorder(camera);
    node->push(3);
    ASSERT_TRUE(eventually([&] { return deliveredMarkers().size() == 1; }));
    EXPECT_EQ(old, std::vector<int>{2});
    EXPECT_EQ(deliveredMarkers(), std::vector<int>{3});
}

TEST_F(CameraManagerTest, UnpluggedCameraEndsTheSessionWithItsErrorAndCanStartAgain) {
    auto node = devices->addNode("/dev/video0");
    CameraManager camera(devices);
    installRecorder(camera);
    camera.startCapture();
    node->push(1);
    ASSERT_TRUE(eventually([&] { return deliveredMarkers().size() == 1; }));

    // Unplugging ends the session without a stop. lastError holds the path and "No such device".
    node->unplug();
    ASSERT_TRUE(eventually([&] { return !camera.isRunning(); }));
    ASSERT_TRUE(camera.lastError());
    EXPECT_STREQ(camera.lastError()->what(), "The camera stopped: /dev/video0: No such device");
    // A frame pushed after the session ended is not delivered; the drain makes sure of it.
    node->push(2);
    camera.outputQueue().drain();
    EXPECT_EQ(deliveredMarkers(), std::vector<int>{1});

    // A new start clears lastError. A close count of 1 shows the unplugged session closed its
    // device. Frame 2, still waiting in the node, goes to the new session.
    camera.startCapture();  // plugged back in
    EXPECT_TRUE(camera.isRunning());
    EXPECT_FALSE(camera.lastError());
    EXPECT_EQ(node->closeCount(), 1);
    ASSERT_TRUE(eventually([&] { return deliveredMarkers().size() == 2; }));
    EXPECT_EQ(deliveredMarkers().back(), 2);
}

TEST_F(CameraManagerTest, StartAndStopFromManyThreads) {
    auto node = devices->addNode("/dev/video0");
    {
        CameraManager camera(devices);
        std::atomic<bool> feeding{true};
        // The feeder pushes frames with rising markers until it is told to stop.
        std::thread feeder([&] {
            for (std::uint8_t marker = 0; feeding; ++marker) {
                node->push(marker);
                std::this_thread::yield();
                // When more than 8 frames are queued, it waits until they are read.
                if (node->queuedFrames() > 8) node->waitUntilConsumed();
            }
        });
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 25; ++i) {
                    camera.startCapture();
                    // Each thread replaces the handler on every third round, offset by t. For
                    // example, t = 1 does so at i = 2, 5, 8.
                    if ((i + t) % 3 == 0) installRecorder(camera);
                    (void)camera.latestPreviewFrame();
                    camera.stopCapture();
                }
            });
        }
        for (auto& thread : threads) thread.join();
        // Draining lets every queued stop finish before the counts are compared.
        camera.sessionQueue().drain();
        EXPECT_FALSE(camera.isRunning());
        EXPECT_EQ(node->openCount(), node->closeCount());
        // Left running on purpose, so the end of the scope tests destruction.
        camera.startCapture();
        // The feeder is stopped and joined before the camera is destroyed.
        feeding = false;
        feeder.join();
    }
    EXPECT_EQ(node->openCount(), node->closeCount());  // destruction stops and closes
}

}  // namespace
}  // namespace vanto

namespace vanto {
namespace {

// The V4L2 back end on a folder standing in for /dev: nodes in numeric order, and files that
// are no capture devices are passed over.
TEST(V4L2DeviceSystemTest, ListsVideoNodesInNumericOrderAndPassesOverNonDevices) {
    // The temporary folder stands in for /dev.
    testing::TemporaryDirectory dev;
    // Empty regular files. video10 must come after video2, so the order is numeric, not by text.
    // videox and vbi0 are not listed.
    for (const char* name : {"video10", "video2", "video0", "videox", "vbi0"}) std::ofstream(dev / name) << "";
    auto devices = makeV4L2DeviceSystem(dev.path());
    const auto paths = devices->devicePaths();
    EXPECT_EQ(paths, (std::vector<std::string>{(dev / "video0").string(), (dev / "video2").string(),
                                               (dev / "video10").string()}));
    EXPECT_TRUE(devices->isAccessible(paths[0]));
    // Opening a regular file fails at the ioctl with ENOTTY. Opening the missing video7 fails with
    // ENOENT.
    for (const auto& [name, message] : {std::pair{"video0", "Inappropriate ioctl for device"},
                                        std::pair{"video7", "No such file or directory"}}) {
        try {
            devices->open((dev / name).string());
            ADD_FAILURE() << "expected an error";
        } catch (const CameraError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open " + (dev / name).string() + ": " + message);
        }
    }
    // Nodes that are no video devices do not hide that there is no camera.
    CameraManager camera(devices);
    try {
        camera.startCapture();
        ADD_FAILURE() << "expected an error";
    } catch (const CameraError& error) {
        // Every listed node fails, so the start reports that there is no camera instead of passing
        // on one node's open error.
        EXPECT_EQ(error.code(), CameraError::kNoCameraCode);
    }
}

}  // namespace
}  // namespace vanto
