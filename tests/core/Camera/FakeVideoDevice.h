/*
 * Stands in for the Linux video device layer in tests: FakeVideoDeviceSystem keeps shared
 * FakeCameraNode objects by path, and open hands out a FakeVideoDevice that shares its node. A
 * test configures a node's errnos and access, then pushes frames or unplugs it from its own thread
 * while the code under test blocks in readFrame on the node's condition variable. Every change to
 * the queue, unplug or interrupt flags happens under the node's mutex and notifies changed, which
 * is also how waitUntilConsumed learns a frame was taken. Open and close counts let tests check
 * that devices are released.
 */
#pragma once

#include <linux/videodev2.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "Camera/CameraError.h"
#include "Camera/VideoDevice.h"

namespace vanto::testing {

/// One device node of a `FakeVideoDeviceSystem`: how it behaves, what it was asked, and
/// frames that the test feeds it. A frame is the bytes of one 2×1 BGRA picture.
struct FakeCameraNode {
    std::string path;
    // Zero means open succeeds; a nonzero value makes open throw before the open is counted.
    int openErrno = 0;  ///< opening fails with this errno
    bool canCapture = true;
    bool accessible = true;
    // One 2×1 ABGR32 option at 30 frames per second, matching the eight bytes push queues.
    std::vector<VideoFormatOption> options{{V4L2_PIX_FMT_ABGR32, 2, 1, 30, false}};
    // A nonzero value makes setFormat throw; startErrno does the same for startStreaming.
    int setFormatErrno = 0;
    int startErrno = 0;

    // Guards frames, unplugged, interrupted, opens and closes; changed is notified on each change,
    // including when readFrame takes a frame.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<std::uint8_t>> frames;
    bool unplugged = false;
    bool interrupted = false;
    int opens = 0;
    int closes = 0;

    /// A 2×1 picture whose first pixel's blue byte is `marker`.
    void push(std::uint8_t marker) {
        std::lock_guard guard(mutex);
        // B, G, R, A for each of the two pixels: the first is blue marker over zero green and red,
        // the second opaque black; 8 bytes is 2 × 1 × 4.
        frames.push_back({marker, 0, 0, 255, 0, 0, 0, 255});
        changed.notify_all();
    }
    void unplug() {
        std::lock_guard guard(mutex);
        unplugged = true;
        changed.notify_all();
    }
    /// Waits until the device has taken every pushed frame.
    void waitUntilConsumed() {
        std::unique_lock guard(mutex);
        // Woken by the notify readFrame sends after its consumer returns, so the last frame has
        // normally been handled by then.
        changed.wait(guard, [this] { return frames.empty(); });
    }
    std::size_t queuedFrames() {
        std::lock_guard guard(mutex);
        return frames.size();
    }
    int openCount() {
        std::lock_guard guard(mutex);
        return opens;
    }
    int closeCount() {
        std::lock_guard guard(mutex);
        return closes;
    }
};

class FakeVideoDevice final : public VideoDevice {
public:
    explicit FakeVideoDevice(std::shared_ptr<FakeCameraNode> node) : node_(std::move(node)) {}
    // Each device returned by open adds one close when destroyed, pairing with the open counted
    // there.
    ~FakeVideoDevice() override {
        std::lock_guard guard(node_->mutex);
        ++node_->closes;
    }

    bool canCapture() const override { return node_->canCapture; }
    std::string name() const override { return "Fake " + node_->path; }
    std::vector<VideoFormatOption> formatOptions() override { return node_->options; }
    VideoStreamFormat setFormat(const VideoFormatOption& wanted) override {
        if (node_->setFormatErrno) throw CameraError::fromErrno("Cannot set the format of", node_->path, node_->setFormatErrno);
        // Records the wanted pixel format and size with a bytes-per-line of 0; frames read later
        // carry this format.
        format_ = {wanted.pixelFormat, wanted.width, wanted.height, 0};
        return format_;
    }
    void startStreaming() override {
        if (node_->startErrno) throw CameraError::fromErrno("Cannot start streaming from", node_->path, node_->startErrno);
    }
    ReadResult readFrame(const std::function<void(const VideoFrameView&)>& consume) override {
        std::vector<std::uint8_t> frame;
        {
            std::unique_lock guard(node_->mutex);
            // Blocks until an interrupt, an unplug or a queued frame.
            node_->changed.wait(guard, [&] { return node_->interrupted || node_->unplugged || !node_->frames.empty(); });
            // An interrupt wins over an unplug and over queued frames, and is cleared, so one
            // interrupt ends exactly one read.
            if (std::exchange(node_->interrupted, false)) return ReadResult::interrupted;
            // While unplugged, every read throws ENODEV; queued frames stay in the deque until the
            // node is opened again.
            if (node_->unplugged) throw CameraError::fromErrno("The camera stopped:", node_->path, ENODEV);
            // The frame is moved out under the lock and consumed outside it, so the consumer may
            // call push or other node methods without deadlocking.
            frame = std::move(node_->frames.front());
            node_->frames.pop_front();
        }
        consume(VideoFrameView{format_, frame.data(), frame.size()});
        node_->changed.notify_all();
        return ReadResult::frame;
    }
    void interrupt() override {
        std::lock_guard guard(node_->mutex);
        node_->interrupted = true;
        node_->changed.notify_all();
    }

private:
    std::shared_ptr<FakeCameraNode> node_;
    VideoStreamFormat format_;
};

class FakeVideoDeviceSystem final : public VideoDeviceSystem {
public:
    std::shared_ptr<FakeCameraNode> addNode(std::string path) {
        auto node = std::make_shared<FakeCameraNode>();
        node->path = std::move(path);
        std::lock_guard guard(mutex_);
        nodes_.push_back(node);
        return node;
    }

    std::vector<std::string> devicePaths() override {
        std::lock_guard guard(mutex_);
        std::vector<std::string> paths;
        for (const auto& node : nodes_) paths.push_back(node->path);
        return paths;
    }
    // An unknown path throws ENOENT from find rather than returning false.
    bool isAccessible(const std::string& path) override { return find(path)->accessible; }
    std::unique_ptr<VideoDevice> open(const std::string& path) override {
        auto node = find(path);
        if (node->openErrno) throw CameraError::fromErrno("Cannot open", path, node->openErrno);
        {
            std::lock_guard guard(node->mutex);
            ++node->opens;
            // Reopening clears an earlier unplug and any pending interrupt, so a device opened
            // after an unplug streams again.
            node->unplugged = false;
            node->interrupted = false;
        }
        return std::make_unique<FakeVideoDevice>(node);
    }

private:
    // Exact path match; with duplicate paths the first node added wins.
    std::shared_ptr<FakeCameraNode> find(const std::string& path) {
        std::lock_guard guard(mutex_);
        for (const auto& node : nodes_) {
            if (node->path == path) return node;
        }
        throw CameraError::fromErrno("Cannot open", path, ENOENT);
    }

    std::mutex mutex_;
    std::vector<std::shared_ptr<FakeCameraNode>> nodes_;
};

/// Waits (at most five seconds) until `condition` holds; returns whether it did.
template <typename Condition>
bool eventually(Condition condition) {
    // Polls every millisecond on the calling thread; the condition is checked before the deadline,
    // so one true result, even at the last moment, returns true.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace vanto::testing
