/*
 * Runs one camera session at a time. Start and stop are serialized on the session queue. A capture
 * thread reads the opened device, converts each frame to BGRA and publishes it, and the output
 * queue hands it to the installed handler. State read from other threads sits behind lock_, while
 * device_, captureThread_ and lastStartFailure_ are touched only on the session queue. A session
 * counter ties each capture thread and each frame to the start that made it, so leftovers of an
 * older session are ignored.
 */
#include "Camera/CameraManager.h"

#include <cerrno>
#include <exception>
#include <utility>

#include "Camera/FrameConversion.h"
#include "Utilities/DebugLog.h"

namespace vanto {

CameraManager& CameraManager::shared() {
    static CameraManager manager(makeDefaultVideoDeviceSystem());
    return manager;
}

CameraManager::CameraManager(std::shared_ptr<VideoDeviceSystem> devices)
    : devices_(std::move(devices)),
      sessionQueue_("com.vanto.camera.session", QualityOfService::userInitiated),
      outputQueue_("com.vanto.camera.output", QualityOfService::userInteractive) {}

CameraManager::~CameraManager() {
    {
        std::lock_guard guard(lock_);
        frameHandler_ = nullptr;
    }
    // Stops on the session queue and waits for it, so the capture thread is joined and the device
    // closed before members are destroyed; draining the output queue afterwards lets a queued
    // delivery finish while this object still exists.
    sessionQueue_.sync([this] { stopOnSessionQueue(); });
    outputQueue_.drain();
}

bool CameraManager::isRunning() const {
    std::lock_guard guard(lock_);
    return isRunning_;
}

std::optional<CameraError> CameraManager::lastError() const {
    std::lock_guard guard(lock_);
    return lastError_;
}

std::string CameraManager::activeDeviceName() const {
    std::lock_guard guard(lock_);
    return deviceName_;
}

void CameraManager::setFrameHandler(FrameHandler handler) {
    FrameHandler previous;
    {
        std::lock_guard guard(lock_);
        previous = std::exchange(frameHandler_, std::move(handler));
    }
    // `previous` is released here, outside the lock.
}

std::optional<PreviewFrame> CameraManager::latestPreviewFrame() const {
    std::lock_guard guard(lock_);
    return preview_;
}

void CameraManager::startCapture() {
    std::exception_ptr failure;
    // The start runs synchronously on the session queue; exceptions are caught there and rethrown
    // on the caller's thread, since they cannot cross the queue.
    sessionQueue_.sync([&] {
        try {
            startOnSessionQueue();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
}

void CameraManager::stopCapture() {
    sessionQueue_.async([this] { stopOnSessionQueue(); });
}

void CameraManager::startOnSessionQueue() {
    {
        std::lock_guard guard(lock_);
        if (isRunning_) return;
    }
    // A session that ended on its own still has its thread and device: release them first.
    stopOnSessionQueue();

    // The first node that opens as a capture device wins. Nodes that cannot be opened
    // are passed over; when no camera opens, the first failure of a node that exists as a
    // video device (no permission, busy, ...) is the answer.
    std::unique_ptr<VideoDevice> device;
    std::optional<CameraError> openFailure;
    for (const auto& path : devices_->devicePaths()) {
        try {
            auto candidate = devices_->open(path);
            if (candidate->canCapture()) {
                device = std::move(candidate);
                break;
            }
        } catch (const CameraError& error) {
            // These errno values mean the node is no usable video device, so they never become the
            // reported reason; for example, EACCES from one node is kept even when later nodes
            // report ENOENT.
            const bool noSuchDevice = error.code() == ENOENT || error.code() == ENODEV || error.code() == ENXIO ||
                                      error.code() == ENOTTY;
            if (!openFailure && !noSuchDevice) openFailure = error;
        }
    }
    if (!device) {
        const CameraError error = openFailure ? *openFailure : CameraError::noCameraFound();
        // Starts are retried while tracking is on: a failure is logged when it first happens.
        if (std::exchange(lastStartFailure_, error.what()) != error.what()) {
            DebugLog::log([&] { return std::string("Camera: cannot start: ") + error.what(); });
        }
        throw error;
    }

    const VideoStreamFormat format = device->setFormat(chooseCaptureFormat(device->formatOptions()));
    // The format the device reports back is checked, not the option that was requested.
    if (!canConvertToBGRA(format.pixelFormat)) {
        throw CameraError(CameraError::kDeviceDomain, EINVAL,
                          "The camera " + device->name() + " offers no picture format that Vanto can read.");
    }
    device->startStreaming();
    lastStartFailure_.clear();

    std::uint64_t session;
    {
        std::lock_guard guard(lock_);
        isRunning_ = true;
        // Bumping the session before the thread starts tags its frames: the first start makes
        // session_ 1, a stop makes it 2, the next start 3, so a late frame still tagged 1 is
        // dropped in publish.
        session = ++session_;
        deviceName_ = device->name();
        lastError_.reset();
    }
    DebugLog::log([&] {
        return "Camera: started " + device->name() + " at " + std::to_string(format.width) + "x" +
               std::to_string(format.height);
    });
    device_ = std::move(device);
    // The thread holds a raw pointer into device_, which relies on stopOnSessionQueue joining the
    // thread before it resets device_.
    captureThread_ = std::thread([this, device = device_.get(), session] { captureLoop(device, session); });
}

void CameraManager::stopOnSessionQueue() {
    // Order matters: interrupting unblocks the read so that join can return, and the device is
    // closed only once the thread no longer uses it.
    if (device_) device_->interrupt();
    if (captureThread_.joinable()) captureThread_.join();
    device_.reset();  // closes the device
    std::lock_guard guard(lock_);
    isRunning_ = false;
    ++session_;
    deviceName_.clear();
    pendingFrame_.reset();
    preview_.reset();
}

void CameraManager::captureLoop(VideoDevice* device, std::uint64_t session) {
    std::optional<CameraError> failure;
    try {
        for (;;) {
            const auto result = device->readFrame([&](const VideoFrameView& view) {
                if (auto frame = convertToBGRA(view)) publish(std::move(*frame), session);
            });
            if (result == VideoDevice::ReadResult::interrupted) return;  // stopped by stopCapture()
            if (result == VideoDevice::ReadResult::endOfStream) break;
        }
    } catch (const CameraError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = CameraError(CameraError::kDeviceDomain, EIO, error.what());
    }
    // The device ended the session by itself: no more frames until the next start.
    {
        std::lock_guard guard(lock_);
        // A mismatch means a stop or a new start already took over, and writing isRunning_ or
        // lastError_ here would overwrite that newer state.
        if (session != session_) return;
        isRunning_ = false;
        lastError_ = failure;
    }
    DebugLog::log([&] {
        return failure ? std::string("Camera: stopped: ") + failure->what() : std::string("Camera: no more frames");
    });
}

void CameraManager::publish(PixelBuffer frame, std::uint64_t session) {
    bool schedule = false;
    {
        std::lock_guard guard(lock_);
        if (session != session_) return;
        // Only an empty slot schedules a delivery: frame 2 arriving while the handler runs frame 1
        // schedules one, frame 3 then overwrites frame 2 without scheduling, and that single
        // delivery hands out frame 3.
        schedule = !pendingFrame_.has_value();
        preview_ = PreviewFrame{frame, ++frameSequence_};
        pendingFrame_ = std::move(frame);
    }
    if (schedule) outputQueue_.async([this] { deliverPendingFrame(); });
}

void CameraManager::deliverPendingFrame() {
    std::optional<PixelBuffer> frame;
    FrameHandler handler;
    {
        std::lock_guard guard(lock_);
        // Taking the frame empties the slot so the next publish schedules again; the handler is
        // copied so it runs outside the lock.
        frame = std::exchange(pendingFrame_, std::nullopt);
        handler = frameHandler_;
    }
    if (frame && handler) handler(*frame);
}

}  // namespace vanto
