#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vanto {

/// One frame format a capture device offers: pixel format (a V4L2 four-character
/// code), frame size and the highest frame rate offered for it.
struct VideoFormatOption {
    std::uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;
    double maxFramesPerSecond = 0;  ///< 0 when the device does not say
    bool emulated = false;          ///< made by converting another format of the device in software
};

/// The format a device settled on.
struct VideoStreamFormat {
    std::uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;
    std::size_t bytesPerLine = 0;  ///< 0 when the device does not say (packed rows)
};

/// One captured frame as the device holds it; the bytes are valid only during the
/// call that receives them.
struct VideoFrameView {
    VideoStreamFormat format;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

/// An opened capture device. All calls but `interrupt()` come from one thread at a time.
/// Destroying it stops streaming and closes it.
class VideoDevice {
public:
    enum class ReadResult { frame, timeout, interrupted, endOfStream };

    virtual ~VideoDevice() = default;

    /// A video capture node with streaming I/O (not a metadata, output or codec node).
    virtual bool canCapture() const = 0;
    /// The device's name, for logs.
    virtual std::string name() const = 0;
    virtual std::vector<VideoFormatOption> formatOptions() = 0;
    /// Asks for `wanted` and returns what the device settled on. Throws `CameraError`.
    virtual VideoStreamFormat setFormat(const VideoFormatOption& wanted) = 0;
    /// Throws `CameraError` with the device's message.
    virtual void startStreaming() = 0;
    /// Waits for the next frame and passes it to `consume`; a frame that the device
    /// reports as damaged is skipped (`timeout`). Throws `CameraError` when the device
    /// fails or disappears.
    virtual ReadResult readFrame(const std::function<void(const VideoFrameView&)>& consume) = 0;
    /// Wakes a waiting (or the next) `readFrame`, which returns `interrupted`. Any thread.
    virtual void interrupt() = 0;
};

/// The capture devices of the machine (or a stand-in).
class VideoDeviceSystem {
public:
    virtual ~VideoDeviceSystem() = default;
    /// Every device node, in order, listed afresh on each call.
    virtual std::vector<std::string> devicePaths() = 0;
    /// Whether this process may open the node (read and write permission).
    virtual bool isAccessible(const std::string& path) = 0;
    /// Opens the node. Throws `CameraError` with the system's message.
    virtual std::unique_ptr<VideoDevice> open(const std::string& path) = 0;
};

/// The machine's V4L2 devices (`/dev/video*` in numeric order), opened through libv4l2.
std::shared_ptr<VideoDeviceSystem> makeV4L2DeviceSystem(std::filesystem::path deviceFolder = "/dev");

/// The device system the application uses: a replay of the image folder named by
/// `VANTO_CAMERA_REPLAY` when that is set and not empty, else the V4L2 devices. A replay
/// folder that cannot play (missing, or without a readable image) is named once on standard
/// error and in the debug log.
std::shared_ptr<VideoDeviceSystem> makeDefaultVideoDeviceSystem();

}  // namespace vanto
