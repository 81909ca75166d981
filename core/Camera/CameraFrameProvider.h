#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "Camera/PixelBuffer.h"

namespace vanto {

/// The newest frame of a camera, for live views; `sequence` grows by one with every frame,
/// so a view can tell whether it already drew this one.
struct PreviewFrame {
    PixelBuffer buffer;
    std::uint64_t sequence = 0;
};

/// A source of camera frames: BGRA pixel buffers handed one at a time to a single
/// frame handler on the source's output queue.
class CameraFrameProvider {
public:
    using FrameHandler = std::function<void(const PixelBuffer&)>;

    virtual ~CameraFrameProvider() = default;

    /// True between a successful `startCapture()` and the next `stopCapture()`, or until
    /// the device stops delivering on its own (unplugged, replay finished).
    virtual bool isRunning() const = 0;

    /// Opens and starts the camera; returns when frames are flowing (or at once when
    /// already running). Blocks the caller: never call it on the main thread.
    /// Throws `CameraError` when there is no camera or it cannot be started.
    virtual void startCapture() = 0;

    /// Schedules the stop and returns at once; the device is closed shortly after.
    virtual void stopCapture() = 0;

    /// Installs the one frame handler (or none); safe from any thread. Each frame goes
    /// to whichever handler is installed when it is delivered.
    virtual void setFrameHandler(FrameHandler handler) = 0;

    /// The newest captured frame, or none before the first frame of a session and
    /// after a stop. Never blocks the camera.
    virtual std::optional<PreviewFrame> latestPreviewFrame() const = 0;
};

}  // namespace vanto
