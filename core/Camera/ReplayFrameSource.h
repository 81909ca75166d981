#pragma once

#include <filesystem>
#include <memory>

#include "Camera/CameraManager.h"

namespace vanto {

struct ReplayOptions {
    double framesPerSecond = 30;
    /// Start over after the last image; otherwise the session ends there (`isRunning` turns false).
    bool loop = true;
};

/// A stand-in camera that plays the images of a folder (PNG, JPEG, BMP, ... in file-name
/// order) at a set frame rate, for tests, benchmarks and machines without a camera.
std::shared_ptr<VideoDeviceSystem> makeReplayDeviceSystem(std::filesystem::path folder, ReplayOptions options = {});

/// A camera frame source over a replayed folder, with the same queues, frame handler,
/// late-frame dropping and preview tap as the real camera.
class ReplayFrameSource final : public CameraFrameProvider {
public:
    explicit ReplayFrameSource(std::filesystem::path folder, ReplayOptions options = {});

    bool isRunning() const override { return camera_.isRunning(); }
    void startCapture() override { camera_.startCapture(); }
    void stopCapture() override { camera_.stopCapture(); }
    void setFrameHandler(FrameHandler handler) override { camera_.setFrameHandler(std::move(handler)); }
    std::optional<PreviewFrame> latestPreviewFrame() const override { return camera_.latestPreviewFrame(); }

    CameraManager& camera() { return camera_; }

private:
    CameraManager camera_;
};

}  // namespace vanto
