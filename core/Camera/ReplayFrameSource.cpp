#include "Camera/ReplayFrameSource.h"

#include <linux/videodev2.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "Utilities/DebugLog.h"
#include "Vision/ImageDecoding.h"

namespace vanto {
namespace {

class SteadyReplayClock final : public ReplayClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }

    bool waitUntil(TimePoint deadline) override {
        std::unique_lock guard(mutex_);
        wake_.wait_until(guard, deadline, [this] { return interrupted_; });
        return !std::exchange(interrupted_, false);
    }

    void interrupt() override {
        std::lock_guard guard(mutex_);
        interrupted_ = true;
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
};

// Decoded images are kept for the next loop while they fit in this much memory.
constexpr std::size_t kDecodedCacheBytes = 256u << 20;

bool isImageFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* const kExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".ppm", ".pgm", ".gif"};
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* known) { return extension == known; });
}

VideoStreamFormat streamFormat(const PixelBuffer& image) {
    return {V4L2_PIX_FMT_ABGR32, image.width, image.height, image.bytesPerRow};
}

class ReplayDevice final : public VideoDevice {
public:
    ReplayDevice(std::filesystem::path folder, std::vector<std::filesystem::path> files, PixelBuffer first,
                 ReplayOptions options)
        : folder_(std::move(folder)),
          files_(std::move(files)),
          options_(options),
          clock_(options_.clock ? options_.clock : makeSteadyReplayClock()),
          decoded_(files_.size()),
          reported_(files_.size(), false) {
        cachedBytes_ = first.pixels->size();
        decoded_[0] = std::move(first);
    }

    bool canCapture() const override { return true; }
    std::string name() const override { return "Replay of " + folder_.string(); }

    std::vector<VideoFormatOption> formatOptions() override {
        const auto& first = *decoded_[0];
        return {VideoFormatOption{V4L2_PIX_FMT_ABGR32, first.width, first.height, options_.framesPerSecond, false}};
    }

    VideoStreamFormat setFormat(const VideoFormatOption&) override { return streamFormat(*decoded_[0]); }

    void startStreaming() override { nextDue_ = clock_->now(); }

    ReadResult readFrame(const std::function<void(const VideoFrameView&)>& consume) override {
        if (next_ == files_.size()) {
            if (!options_.loop) return ReadResult::endOfStream;
            next_ = 0;
        }
        if (!clock_->waitUntil(nextDue_)) return ReadResult::interrupted;
        const auto period = std::chrono::duration_cast<ReplayClock::TimePoint::duration>(
            std::chrono::duration<double>(1.0 / std::max(options_.framesPerSecond, 0.001)));
        // Keep the rate; a frame that comes late (decoding or the frame handler fell behind) sets
        // the next one a period after itself instead of letting the missed turns burst out.
        nextDue_ += period;
        if (const auto now = clock_->now(); nextDue_ < now) nextDue_ = now + period;

        const std::size_t index = next_++;
        std::optional<PixelBuffer> image = decoded_[index];
        if (!image) {
            image = decodeImageToBGRA(files_[index]);
            if (!image) {
                if (!reported_[index]) {
                    reported_[index] = true;
                    DebugLog::log([&] { return "Camera: replay skips unreadable image " + files_[index].string(); });
                }
                return ReadResult::timeout;
            }
            if (cachedBytes_ + image->pixels->size() <= kDecodedCacheBytes) {
                cachedBytes_ += image->pixels->size();
                decoded_[index] = image;
            }
        }
        consume(VideoFrameView{streamFormat(*image), image->pixels->data(), image->pixels->size()});
        return ReadResult::frame;
    }

    void interrupt() override { clock_->interrupt(); }

private:
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> files_;
    ReplayOptions options_;
    std::shared_ptr<ReplayClock> clock_;
    std::vector<std::optional<PixelBuffer>> decoded_;
    std::vector<bool> reported_;  // unreadable images already reported
    std::size_t cachedBytes_ = 0;
    std::size_t next_ = 0;
    ReplayClock::TimePoint nextDue_;
};

class ReplayDeviceSystem final : public VideoDeviceSystem {
public:
    ReplayDeviceSystem(std::filesystem::path folder, ReplayOptions options)
        : folder_(std::move(folder)), options_(options) {}

    std::vector<std::string> devicePaths() override { return {folder_.string()}; }

    bool isAccessible(const std::string& path) override {
        std::error_code error;
        return std::filesystem::is_directory(path, error) && ::access(path.c_str(), R_OK | X_OK) == 0;
    }

    std::unique_ptr<VideoDevice> open(const std::string& path) override {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error) && isImageFile(it->path())) files.push_back(it->path());
        }
        // Replay errors carry ENODATA, so that the camera reports them instead of "No camera found.".
        if (error) {
            throw CameraError(CameraError::kDeviceDomain, ENODATA,
                              "Cannot read the replay folder " + path + ": " + error.message());
        }
        std::sort(files.begin(), files.end());
        // The first readable image sets the size that the device reports.
        while (!files.empty()) {
            if (auto first = decodeImageToBGRA(files.front())) {
                return std::make_unique<ReplayDevice>(path, std::move(files), std::move(*first), options_);
            }
            files.erase(files.begin());
        }
        throw CameraError(CameraError::kDeviceDomain, ENODATA, "No images to replay in " + path + ".");
    }

private:
    std::filesystem::path folder_;
    ReplayOptions options_;
};

}  // namespace

std::shared_ptr<ReplayClock> makeSteadyReplayClock() { return std::make_shared<SteadyReplayClock>(); }

std::shared_ptr<VideoDeviceSystem> makeReplayDeviceSystem(std::filesystem::path folder, ReplayOptions options) {
    return std::make_shared<ReplayDeviceSystem>(std::move(folder), options);
}

std::shared_ptr<VideoDeviceSystem> makeDefaultVideoDeviceSystem() {
    const char* folder = std::getenv("VANTO_CAMERA_REPLAY");
    if (folder && *folder) return makeReplayDeviceSystem(folder);
    return makeV4L2DeviceSystem();
}

ReplayFrameSource::ReplayFrameSource(std::filesystem::path folder, ReplayOptions options)
    : camera_(makeReplayDeviceSystem(std::move(folder), options)) {}

}  // namespace vanto
