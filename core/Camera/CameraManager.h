#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Camera/CameraError.h"
#include "Camera/CameraFrameProvider.h"
#include "Camera/VideoDevice.h"
#include "Utilities/SerialQueue.h"

namespace vanto {

/// The camera: the first usable capture device, opened afresh on each start, its
/// frames converted to BGRA and handed to the one frame handler on the
/// "com.vanto.camera.output" queue. A frame that arrives while the handler is still
/// busy waits in a single slot that the next frame overwrites, so only the newest
/// frame is delivered. Starting and stopping run on the "com.vanto.camera.session"
/// queue; a capture thread reads the device in between.
class CameraManager final : public CameraFrameProvider {
public:
    /// The process-wide camera, created on first use (a replay of `VANTO_CAMERA_REPLAY`
    /// when that variable names a folder of images).
    static CameraManager& shared();

    explicit CameraManager(std::shared_ptr<VideoDeviceSystem> devices);
    ~CameraManager() override;

    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    bool isRunning() const override;
    void startCapture() override;
    void stopCapture() override;
    void setFrameHandler(FrameHandler handler) override;
    std::optional<PreviewFrame> latestPreviewFrame() const override;

    /// Why the last session ended on its own (device gone, replay over), if it did;
    /// cleared by the next start.
    std::optional<CameraError> lastError() const;

    /// The device of the running session, for logs and status lines ("" when stopped).
    std::string activeDeviceName() const;

    SerialQueue& sessionQueue() { return sessionQueue_; }
    SerialQueue& outputQueue() { return outputQueue_; }

private:
    void startOnSessionQueue();
    void stopOnSessionQueue();
    void captureLoop(VideoDevice* device, std::uint64_t session);
    void publish(PixelBuffer frame, std::uint64_t session);
    void deliverPendingFrame();

    std::shared_ptr<VideoDeviceSystem> devices_;
    SerialQueue sessionQueue_;
    SerialQueue outputQueue_;

    // Session queue only.
    std::unique_ptr<VideoDevice> device_;
    std::thread captureThread_;
    std::string lastStartFailure_;  // the last failed start's reason, logged once; empty after a start

    mutable std::mutex lock_;
    FrameHandler frameHandler_;
    bool isRunning_ = false;
    std::uint64_t session_ = 0;  // grows with every start; frames of an older session are dropped
    std::string deviceName_;
    std::optional<CameraError> lastError_;
    std::optional<PixelBuffer> pendingFrame_;
    std::optional<PreviewFrame> preview_;
    std::uint64_t frameSequence_ = 0;
};

}  // namespace vanto
