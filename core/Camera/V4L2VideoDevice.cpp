// Capture devices of the machine, through libv4l2 (which adds software-converted
// formats to what the driver offers; an MJPEG camera's own frames are taken as they come
// and decoded by the frame conversion, which is cheaper than libv4l2's route through RGB).
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <regex>

#include "Camera/CameraError.h"
#include "Camera/FrameConversion.h"
#include "Camera/VideoDevice.h"

namespace vanto {

namespace {

// The number of memory-mapped buffers asked of the driver; the driver may grant another count,
// which startStreaming uses as given.
constexpr int kBufferCount = 4;
// How long one readFrame waits in poll before returning timeout.
constexpr int kFrameWaitMilliseconds = 2000;

// Retries an ioctl that a signal interrupted; any other failure returns -1 with errno left for the
// caller.
int xioctl(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = v4l2_ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

double framesPerSecond(const v4l2_fract& interval) {
    // A frame interval is seconds per frame, so the rate is its reciprocal: 1/30 s gives 30 fps. A
    // zero numerator gives 0 instead of a division by zero.
    return interval.numerator == 0 ? 0 : static_cast<double>(interval.denominator) / interval.numerator;
}

class V4L2VideoDevice final : public VideoDevice {
public:
    V4L2VideoDevice(std::string path, int fd, int wakeFd) : path_(std::move(path)), fd_(fd), wakeFd_(wakeFd) {
        v4l2_capability capability{};
        // If the query fails, canCapture_ stays false and name_ stays empty, so name() falls back
        // to the path.
        if (xioctl(fd_, VIDIOC_QUERYCAP, &capability) == 0) {
            // device_caps describes this node when the driver sets V4L2_CAP_DEVICE_CAPS; otherwise
            // capabilities, which covers the whole device, is used.
            const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                                       : capability.capabilities;
            // Memory-to-memory nodes can also claim capture, so they are excluded.
            canCapture_ = (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING) &&
                          !(caps & (V4L2_CAP_VIDEO_M2M | V4L2_CAP_VIDEO_M2M_MPLANE));
            name_ = reinterpret_cast<const char*>(capability.card);
        }
    }

    ~V4L2VideoDevice() override {
        releaseBuffers();
        // Closing comes after releaseBuffers, whose STREAMOFF and REQBUFS calls need the open
        // descriptor.
        v4l2_close(fd_);
        ::close(wakeFd_);
    }

    bool canCapture() const override { return canCapture_; }
    std::string name() const override { return name_.empty() ? path_ : name_ + " (" + path_ + ")"; }

    std::vector<VideoFormatOption> formatOptions() override {
        std::vector<VideoFormatOption> options;
        v4l2_fmtdesc description{};
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Enumerates by increasing index until the driver fails the call, which is how each V4L2
        // list ends.
        for (description.index = 0; xioctl(fd_, VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
            // An emulated format is one libv4l2 converts in software; chooseCaptureFormat ranks
            // native formats before emulated ones at the same size and rate.
            const bool emulated = description.flags & V4L2_FMT_FLAG_EMULATED;
            for (auto [width, height] : frameSizes(description.pixelformat)) {
                options.push_back({description.pixelformat, width, height,
                                   maxFramesPerSecond(description.pixelformat, width, height), emulated});
            }
        }
        return options;
    }

    VideoStreamFormat setFormat(const VideoFormatOption& wanted) override {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.pixelformat = wanted.pixelFormat;
        format.fmt.pix.width = static_cast<std::uint32_t>(wanted.width);
        format.fmt.pix.height = static_cast<std::uint32_t>(wanted.height);
        format.fmt.pix.field = V4L2_FIELD_ANY;
        // The driver may adjust the request, so format_ stores what it actually set, including
        // bytesperline, which can exceed width times bytes per pixel.
        if (xioctl(fd_, VIDIOC_S_FMT, &format) == -1) throw CameraError::fromErrno("Cannot set the format of", path_, errno);
        format_ = VideoStreamFormat{format.fmt.pix.pixelformat, static_cast<int>(format.fmt.pix.width),
                                    static_cast<int>(format.fmt.pix.height), format.fmt.pix.bytesperline};
        return format_;
    }

    void startStreaming() override {
        v4l2_requestbuffers request{};
        request.count = kBufferCount;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        // A throw partway leaves buffersRequested_ and mappings_ recording what was done, so
        // releaseBuffers undoes exactly that.
        if (xioctl(fd_, VIDIOC_REQBUFS, &request) == -1) throw failure("Cannot get capture buffers from");
        // A granted count of zero is reported as out of memory.
        if (request.count == 0) throw CameraError::fromErrno("Cannot get capture buffers from", path_, ENOMEM);
        buffersRequested_ = true;
        for (std::uint32_t index = 0; index < request.count; ++index) {
            v4l2_buffer buffer = makeBuffer(index);
            if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) == -1) throw failure("Cannot map the buffers of");
            // Each buffer is mapped at the offset the driver gave, then queued so the driver can
            // fill it.
            void* memory = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
            if (memory == MAP_FAILED) throw failure("Cannot map the buffers of");
            mappings_.push_back({memory, buffer.length});
            if (xioctl(fd_, VIDIOC_QBUF, &buffer) == -1) throw failure("Cannot queue the buffers of");
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMON, &type) == -1) throw failure("Cannot start streaming from");
        streaming_ = true;
    }

    ReadResult readFrame(const std::function<void(const VideoFrameView&)>& consume) override {
        // Waits on the camera and the eventfd together so interrupt() can end the wait from
        // another thread.
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int ready;
        do {
            ready = ::poll(fds, 2, kFrameWaitMilliseconds);
        } while (ready == -1 && errno == EINTR);
        if (ready == -1) throw failure("Cannot wait for frames from");
        // The interrupt is checked first, so it wins even when a frame is also ready; reading
        // resets the eventfd counter, so several interrupt() calls before this read end one wait.
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] auto ignored = ::read(wakeFd_, &count, sizeof count);
            return ReadResult::interrupted;
        }
        // poll returned 0: no frame arrived within two seconds.
        if (ready == 0) return ReadResult::timeout;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            throw CameraError::fromErrno("The camera stopped:", path_, ENODEV);
        }
        // DQBUF fills in the index of whichever buffer the driver finished; the index given here
        // is overwritten.
        v4l2_buffer buffer = makeBuffer(0);
        if (xioctl(fd_, VIDIOC_DQBUF, &buffer) == -1) {
            if (errno == EAGAIN) return ReadResult::timeout;  // nothing ready, or a frame libv4l2 could not convert
            throw failure("The camera stopped:");
        }
        // A buffer flagged with an error, or with an index outside the mappings, is requeued
        // without being passed on, and the call still returns frame.
        if (buffer.index < mappings_.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
            const auto& mapping = mappings_[buffer.index];
            // bytesused is capped at the mapping length so the view never reaches past the mapped
            // memory; the view holds only during consume, since the buffer is queued again right
            // after.
            consume(VideoFrameView{format_, static_cast<const std::uint8_t*>(mapping.memory),
                                   std::min<std::size_t>(buffer.bytesused, mapping.length)});
        }
        if (xioctl(fd_, VIDIOC_QBUF, &buffer) == -1) throw failure("The camera stopped:");
        return ReadResult::frame;
    }

    void interrupt() override {
        const std::uint64_t one = 1;
        // Adds one to the eventfd counter, which makes it readable and wakes the poll in
        // readFrame; a write while no wait is in progress ends the next one.
        [[maybe_unused]] auto ignored = ::write(wakeFd_, &one, sizeof one);
    }

private:
    struct Mapping {
        void* memory;
        std::size_t length;
    };

    CameraError failure(const std::string& what) const { return CameraError::fromErrno(what, path_, errno); }

    static v4l2_buffer makeBuffer(std::uint32_t index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        return buffer;
    }

    void releaseBuffers() {
        // Streaming stops first so the driver gives the buffers back before they are unmapped and
        // freed.
        if (streaming_) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_, VIDIOC_STREAMOFF, &type);
            streaming_ = false;
        }
        for (const auto& mapping : mappings_) v4l2_munmap(mapping.memory, mapping.length);
        mappings_.clear();
        if (buffersRequested_) {
            // REQBUFS with a count of 0 frees the driver's buffers.
            v4l2_requestbuffers request{};
            request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            request.memory = V4L2_MEMORY_MMAP;
            xioctl(fd_, VIDIOC_REQBUFS, &request);
            buffersRequested_ = false;
        }
    }

    // Discrete sizes as listed; for a range, 1280×720 when it fits and the largest size.
    std::vector<std::pair<int, int>> frameSizes(std::uint32_t pixelFormat) {
        std::vector<std::pair<int, int>> sizes;
        v4l2_frmsizeenum size{};
        size.pixel_format = pixelFormat;
        // The driver reports a stepwise or continuous range once, at index 0, so that branch adds
        // its entries and stops.
        for (size.index = 0; xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                sizes.emplace_back(size.discrete.width, size.discrete.height);
                continue;
            }
            const auto& range = size.stepwise;
            // For example a range of 160 to 1920 with step 8 fits 1280, since 1280 − 160 = 1120 is
            // a multiple of 8; a step of 0 or 1 accepts every value in range.
            auto fits = [&](std::uint32_t value, std::uint32_t low, std::uint32_t high, std::uint32_t step) {
                return value >= low && value <= high && (step <= 1 || (value - low) % step == 0);
            };
            if (fits(kPreferredCaptureWidth, range.min_width, range.max_width, range.step_width) &&
                fits(kPreferredCaptureHeight, range.min_height, range.max_height, range.step_height)) {
                sizes.emplace_back(kPreferredCaptureWidth, kPreferredCaptureHeight);
            }
            // The largest size is always added, so a range yields one or two sizes.
            sizes.emplace_back(range.max_width, range.max_height);
            break;
        }
        return sizes;
    }

    double maxFramesPerSecond(std::uint32_t pixelFormat, int width, int height) {
        double best = 0;
        v4l2_frmivalenum interval{};
        interval.pixel_format = pixelFormat;
        interval.width = static_cast<std::uint32_t>(width);
        interval.height = static_cast<std::uint32_t>(height);
        for (interval.index = 0; xioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
            // Keeps the highest rate among discrete intervals; for a range, its shortest interval,
            // stepwise.min, gives the highest rate, and the range is reported once, so the loop
            // stops.
            if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                best = std::max(best, framesPerSecond(interval.discrete));
            } else {
                best = std::max(best, framesPerSecond(interval.stepwise.min));
                break;
            }
        }
        return best;
    }

    std::string path_;
    int fd_;
    int wakeFd_;
    bool canCapture_ = false;
    std::string name_;
    VideoStreamFormat format_;
    std::vector<Mapping> mappings_;
    bool buffersRequested_ = false;
    bool streaming_ = false;
};

class V4L2DeviceSystem final : public VideoDeviceSystem {
public:
    explicit V4L2DeviceSystem(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::vector<std::string> devicePaths() override {
        // Pairs each node with its number so video10 sorts after video2, not before it as plain
        // strings would.
        std::vector<std::pair<int, std::string>> numbered;
        static const std::regex kVideoNode("video([0-9]+)");
        std::error_code error;
        // An unlistable folder sets the error code and yields no paths instead of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
            std::smatch match;
            const std::string name = entry.path().filename().string();
            if (std::regex_match(name, match, kVideoNode)) numbered.emplace_back(std::stoi(match[1]), entry.path());
        }
        std::sort(numbered.begin(), numbered.end());
        std::vector<std::string> paths;
        for (auto& [number, path] : numbered) paths.push_back(std::move(path));
        return paths;
    }

    // Requires read and write access, matching the O_RDWR that open uses.
    bool isAccessible(const std::string& path) override { return ::access(path.c_str(), R_OK | W_OK) == 0; }

    std::unique_ptr<VideoDevice> open(const std::string& path) override {
        // Non-blocking, so DQBUF with no frame ready fails with EAGAIN instead of stalling;
        // readFrame does its waiting in poll.
        const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd == -1) throw CameraError::fromErrno("Cannot open", path, errno);
        const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd == -1) {
            // errno is saved before v4l2_close, which may overwrite it.
            const int error = errno;
            v4l2_close(fd);
            throw CameraError::fromErrno("Cannot open", path, error);
        }
        // The device takes ownership of both descriptors and closes them in its destructor.
        return std::make_unique<V4L2VideoDevice>(path, fd, wakeFd);
    }

private:
    std::filesystem::path folder_;
};

}  // namespace

std::shared_ptr<VideoDeviceSystem> makeV4L2DeviceSystem(std::filesystem::path deviceFolder) {
    return std::make_shared<V4L2DeviceSystem>(std::move(deviceFolder));
}

}  // namespace vanto
