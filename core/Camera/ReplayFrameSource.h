#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Camera/CameraManager.h"
#include "Vision/ImageDecoding.h"

namespace vanto {

/// The time a replay keeps its frame rate by: the steady clock, or a test's own.
class ReplayClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~ReplayClock() = default;
    virtual TimePoint now() = 0;
    /// Waits until `deadline`. Returns false, at once or early, when `interrupt()` was called
    /// since the last wait that returned false.
    virtual bool waitUntil(TimePoint deadline) = 0;
    /// Ends the wait in progress, or else the next one. Any thread.
    virtual void interrupt() = 0;
};

/// The steady clock, with waits that `interrupt()` ends early.
std::shared_ptr<ReplayClock> makeSteadyReplayClock();

struct ReplayOptions {
    double framesPerSecond = 30;
    /// Start over after the last image; otherwise the session ends there (`isRunning` turns false).
    bool loop = true;
    /// The replay's time; none means the steady clock.
    std::shared_ptr<ReplayClock> clock;
};

/// The largest replayed image: at most this many pixels on a side, and at most 16 megapixels.
inline constexpr int kMaximumReplayImageSide = 4096;
inline constexpr long long kMaximumReplayImagePixels = 16'000'000;

/// Whether a replayed image of this size is played (see the limits above).
bool isReplayImageSizeAllowed(ImageSize size);

/// What keeps a replay folder from playing: missing, not a folder, unreadable, or without an
/// image whose header reads and whose size is allowed. None when it can play.
std::optional<std::string> replayFolderProblem(const std::filesystem::path& folder);

/// A stand-in camera that plays the images of a folder (PNG, JPEG, BMP, ... in file-name
/// order) at a set frame rate, for tests, benchmarks and machines without a camera. An image
/// that cannot be decoded is skipped when its turn comes (its turn's time passes without a
/// frame) and reported in the debug log once. An image larger than the limits is skipped the
/// same way before its pixels are decoded, and named on standard error as well.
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
