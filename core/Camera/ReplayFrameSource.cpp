/*
 * Plays a folder of images as if it were a camera. makeDefaultVideoDeviceSystem picks the replay
 * system when VANTO_CAMERA_REPLAY names a folder. ReplayDeviceSystem lists that folder as its only
 * device, and open sorts the folder's image files by path and hands them to a ReplayDevice. Each
 * readFrame waits on a ReplayClock until the frame's due time, decodes the image on first use
 * through loadReplayImage and caches it up to a byte budget. Images that are too large or
 * unreadable are skipped and reported once, through one SkippedImages set that every device of a
 * system shares.
 */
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
#include <set>
#include <string>

#include "Utilities/DebugLog.h"
#include "Vision/ImageDecoding.h"

namespace vanto {
namespace {

// Waits on a condition variable so that interrupt(), called from any thread, can end a wait before
// its deadline. The flag is set under the mutex, so an interrupt that arrives before the wait
// begins still ends that wait.
class SteadyReplayClock final : public ReplayClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }

    bool waitUntil(TimePoint deadline) override {
        std::unique_lock guard(mutex_);
        // The predicate ends the wait as soon as interrupted_ is true, so a flag set before this
        // call returns at once; spurious wakeups go back to waiting.
        wake_.wait_until(guard, deadline, [this] { return interrupted_; });
        // Clears the flag while reading it, so one interrupt ends exactly one wait; a deadline
        // that passes with no interrupt gives true.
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

// Compares the lower-cased extension, so photo.JPG counts; a file with no extension gives an empty
// string, which matches no entry.
bool isImageFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* const kExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".ppm", ".pgm", ".gif"};
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* known) { return extension == known; });
}

/// The image files in `folder` (by their extension), in no order.
std::vector<std::filesystem::path> imageFilesIn(const std::filesystem::path& folder, std::error_code& error) {
    std::vector<std::filesystem::path> files;
    // Uses error codes instead of exceptions; the loop stops at the first error, including one
    // from is_regular_file, and the caller must check `error` because the list may then be
    // partial.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && isImageFile(it->path())) files.push_back(it->path());
    }
    return files;
}

/// Each image that a replay passes over is named once, however often it comes round or the
/// replay restarts.
class SkippedImages {
public:
    /// Writes `message` once for `file`: to the debug log, and on standard error as well when
    /// `toStandardError`.
    void reportOnce(const std::filesystem::path& file, const std::string& message, bool toStandardError) {
        {
            std::lock_guard guard(mutex_);
            // insert reports false for a path already in the set, so a repeat returns before
            // logging; the lock covers only the set, not the logging.
            if (!reported_.insert(file).second) return;
        }
        if (toStandardError) DebugLog::report(message);
        else DebugLog::log([&] { return message; });
    }

private:
    std::mutex mutex_;
    std::set<std::filesystem::path> reported_;
};

/// Decodes a replayed image whose header promises a sane size; anything else is skipped and
/// named once. The size comes from the header, so a huge image costs no memory.
std::optional<PixelBuffer> loadReplayImage(const std::filesystem::path& file, SkippedImages& skipped) {
    const std::optional<ImageSize> size = readImageSize(file);
    // Only an image whose header reads gets the size check; an oversized one is named on standard
    // error, unlike an undecodable one below, which goes only to the debug log.
    if (size && !isReplayImageSizeAllowed(*size)) {
        skipped.reportOnce(file,
                           "Camera: replay skips " + file.string() + ": " + std::to_string(size->width) + " x " +
                               std::to_string(size->height) + " pixels is more than " +
                               std::to_string(kMaximumReplayImageSide) + " pixels on a side or " +
                               std::to_string(kMaximumReplayImagePixels) + " pixels",
                           true);
        return std::nullopt;
    }
    // With no size from the header the file is never decoded and is reported as unreadable.
    std::optional<PixelBuffer> image = size ? decodeImageToBGRA(file) : std::nullopt;
    if (!image) skipped.reportOnce(file, "Camera: replay skips unreadable image " + file.string(), false);
    return image;
}

VideoStreamFormat streamFormat(const PixelBuffer& image) {
    // Describes the decoded BGRA pixels with the ABGR32 code and the image's own stride, so each
    // frame carries its own image's size.
    return {V4L2_PIX_FMT_ABGR32, image.width, image.height, image.bytesPerRow};
}

class ReplayDevice final : public VideoDevice {
public:
    // open builds a device only after a readable first image, so files_ is never empty and
    // decoded_[0] always holds a value, which formatOptions and setFormat rely on.
    ReplayDevice(std::filesystem::path folder, std::vector<std::filesystem::path> files, PixelBuffer first,
                 ReplayOptions options, std::shared_ptr<SkippedImages> skipped)
        : folder_(std::move(folder)),
          files_(std::move(files)),
          options_(options),
          clock_(options_.clock ? options_.clock : makeSteadyReplayClock()),
          decoded_(files_.size()),
          skipped_(std::move(skipped)) {
        // The first image, decoded by open to learn the size, starts the cache and counts against
        // the byte budget.
        cachedBytes_ = first.pixels->size();
        decoded_[0] = std::move(first);
    }

    bool canCapture() const override { return true; }
    std::string name() const override { return "Replay of " + folder_.string(); }

    std::vector<VideoFormatOption> formatOptions() override {
        const auto& first = *decoded_[0];
        return {VideoFormatOption{V4L2_PIX_FMT_ABGR32, first.width, first.height, options_.framesPerSecond, false}};
    }

    // Ignores the requested option: the stream always reports the first image's format.
    VideoStreamFormat setFormat(const VideoFormatOption&) override { return streamFormat(*decoded_[0]); }

    // The first frame is due at once.
    void startStreaming() override { nextDue_ = clock_->now(); }

    ReadResult readFrame(const std::function<void(const VideoFrameView&)>& consume) override {
        // After the last file the stream either ends or wraps to the first file; the cache is
        // kept, so a later pass decodes only images that did not fit.
        if (next_ == files_.size()) {
            if (!options_.loop) return ReadResult::endOfStream;
            next_ = 0;
        }
        // Waits before decoding; an interrupt returns before next_ advances, so the same image is
        // offered on the next call.
        if (!clock_->waitUntil(nextDue_)) return ReadResult::interrupted;
        // A rate of 0 or below is clamped to 0.001 fps, a 1000-second period; at 30 fps the period
        // is about 33.3 ms.
        const auto period = std::chrono::duration_cast<ReplayClock::TimePoint::duration>(
            std::chrono::duration<double>(1.0 / std::max(options_.framesPerSecond, 0.001)));
        // Keep the rate; a frame that comes late (decoding or the frame handler fell behind) sets
        // the next one a period after itself instead of letting the missed turns burst out.
        nextDue_ += period;
        // For example at 10 fps with nextDue_ at 100 ms, a call that arrives only at 250 ms
        // returns from the wait at once, moves nextDue_ to 200, which is already past, and so sets
        // it to 350 instead of firing at 200 and 300 back to back.
        if (const auto now = clock_->now(); nextDue_ < now) nextDue_ = now + period;

        const std::size_t index = next_++;
        // Copying a PixelBuffer shares its pixels through the shared_ptr, so taking a cached image
        // copies no pixels.
        std::optional<PixelBuffer> image = decoded_[index];
        if (!image) {
            image = loadReplayImage(files_[index], *skipped_);
            // A failed image returns timeout, so its turn passes without a frame; it is not cached
            // and is tried again, without a second report, when it comes round.
            if (!image) return ReadResult::timeout;
            // Images go into the cache until the 256 MiB budget is used; later ones are decoded
            // afresh each pass, and no entry is ever evicted.
            if (cachedBytes_ + image->pixels->size() <= kDecodedCacheBytes) {
                cachedBytes_ += image->pixels->size();
                decoded_[index] = image;
            }
        }
        // The view points into the shared pixels, which `image` keeps alive until consume returns.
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
    std::shared_ptr<SkippedImages> skipped_;
    std::size_t cachedBytes_ = 0;
    std::size_t next_ = 0;
    ReplayClock::TimePoint nextDue_;
};

class ReplayDeviceSystem final : public VideoDeviceSystem {
public:
    ReplayDeviceSystem(std::filesystem::path folder, ReplayOptions options)
        : folder_(std::move(folder)), options_(options) {}

    /// A folder that does not exist is no camera at all, not one that access is refused to.
    std::vector<std::string> devicePaths() override {
        std::error_code error;
        if (!std::filesystem::exists(folder_, error)) return {};
        return {folder_.string()};
    }

    bool isAccessible(const std::string& path) override {
        std::error_code error;
        // Listing a directory and reading its files needs both read and search permission on it.
        return std::filesystem::is_directory(path, error) && ::access(path.c_str(), R_OK | X_OK) == 0;
    }

    std::unique_ptr<VideoDevice> open(const std::string& path) override {
        std::error_code error;
        std::vector<std::filesystem::path> files = imageFilesIn(path, error);
        // Replay errors carry ENODATA, so that the camera reports them instead of "No camera found.".
        if (error) {
            throw CameraError(CameraError::kDeviceDomain, ENODATA,
                              "Cannot read the replay folder " + path + ": " + error.message());
        }
        // Paths sort lexicographically, so frame10.png plays before frame2.png.
        std::sort(files.begin(), files.end());
        // The first readable image sets the size that the device reports.
        while (!files.empty()) {
            // Each file that fails here is reported once and dropped, so the device never tries it
            // again.
            if (auto first = loadReplayImage(files.front(), *skipped_)) {
                return std::make_unique<ReplayDevice>(path, std::move(files), std::move(*first), options_, skipped_);
            }
            files.erase(files.begin());
        }
        throw CameraError(CameraError::kDeviceDomain, ENODATA, "No images to replay in " + path + ".");
    }

private:
    std::filesystem::path folder_;
    ReplayOptions options_;
    // One set per system, shared with every device it opens, so reopening the same folder repeats
    // no report.
    std::shared_ptr<SkippedImages> skipped_ = std::make_shared<SkippedImages>();
};

}  // namespace

bool isReplayImageSizeAllowed(ImageSize size) {
    // The product is taken in long long so it cannot overflow; 4096 × 4096 = 16,777,216 passes the
    // side test but exceeds 16,000,000, while 4000 × 4000 passes both.
    return size.width <= kMaximumReplayImageSide && size.height <= kMaximumReplayImageSide &&
           static_cast<long long>(size.width) * size.height <= kMaximumReplayImagePixels;
}

std::optional<std::string> replayFolderProblem(const std::filesystem::path& folder) {
    std::error_code error;
    const std::string named = "the replay folder " + folder.string() + " (VANTO_CAMERA_REPLAY)";
    // Checks run in order of cause, so the message names the first thing wrong; an error from
    // exists also reads as missing.
    if (!std::filesystem::exists(folder, error)) return named + " does not exist";
    if (!std::filesystem::is_directory(folder, error)) return named + " is not a folder";
    const auto files = imageFilesIn(folder, error);
    if (error) return named + " cannot be read: " + error.message();
    // Only headers are read, so a folder can pass here and still hold no image that decodes.
    const bool anyReadable = std::any_of(files.begin(), files.end(), [](const std::filesystem::path& file) {
        const auto size = readImageSize(file);
        return size && isReplayImageSizeAllowed(*size);
    });
    if (!anyReadable) {
        return named + " holds no readable image (PNG, JPEG, BMP, TGA, PPM, PGM or GIF of at most " +
               std::to_string(kMaximumReplayImageSide) + " pixels on a side)";
    }
    return std::nullopt;
}

std::shared_ptr<ReplayClock> makeSteadyReplayClock() { return std::make_shared<SteadyReplayClock>(); }

std::shared_ptr<VideoDeviceSystem> makeReplayDeviceSystem(std::filesystem::path folder, ReplayOptions options) {
    return std::make_shared<ReplayDeviceSystem>(std::move(folder), options);
}

std::shared_ptr<VideoDeviceSystem> makeDefaultVideoDeviceSystem() {
    // An unset or empty variable selects the real cameras.
    const char* folder = std::getenv("VANTO_CAMERA_REPLAY");
    if (folder && *folder) {
        // Said once per folder, however many parts of the process ask for the camera: a
        // mistyped folder would otherwise only show as a camera that never starts.
        static std::mutex mutex;
        // Static and process-wide, so each distinct folder value is checked at most once; the lock
        // guards concurrent first calls.
        static std::set<std::string> checked;
        bool first = false;
        {
            std::lock_guard guard(mutex);
            first = checked.insert(folder).second;
        }
        if (first) {
            // A problem is only reported; the replay system is still returned, and its open then
            // throws a CameraError.
            if (const auto problem = replayFolderProblem(folder)) DebugLog::report("Camera: " + *problem);
        }
        return makeReplayDeviceSystem(folder);
    }
    return makeV4L2DeviceSystem();
}

ReplayFrameSource::ReplayFrameSource(std::filesystem::path folder, ReplayOptions options)
    : camera_(makeReplayDeviceSystem(std::move(folder), options)) {}

}  // namespace vanto
