// Time from a camera frame's delivery to the return of the frame handler, by which point the
// frame's input events are posted, through the coordinator's frame pipeline: the real camera
// queues (replaying a photo), hand-pose service, recogniser and input controllers, with the
// events going to a recording sink.
//
//   coordinator_pipeline_bench [--runs N] [--model lite|full] [--image PATH] [--json]
//
// Two cases: a tracked frame (the hand is followed from the previous frame, so only the
// landmark model runs) and a frame with palm detection (the tracking is dropped before each
// frame). For each: median and p99 milliseconds per frame and the CPU time per frame.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Camera/ReplayFrameSource.h"
#include "Configuration/VantoSettings.h"
#include "Gestures/GestureRecognizer.h"
#include "Input/InputControls.h"
#include "Input/Platform/RecordingEventSink.h"
#include "Pipeline/FramePipeline.h"
#include "Utilities/Clock.h"
#include "Utilities/DiagnosticsLogger.h"
#include "Vision/HandPoseService.h"
#include "Vision/NeuralHandPoseDetector.h"

namespace {

using namespace vanto;

struct Options {
    int runs = 150;
    HandModelVariant landmarkModel = HandModelVariant::lite;
    std::filesystem::path image = std::filesystem::path(VANTO_CACHE_DIR) / "photos" / "nocurl.jpg";
    bool json = false;
};

struct Figures {
    double medianMs = 0;
    double p99Ms = 0;
    double detectionMedianMs = 0;  ///< the hand-pose service alone
    double restMedianMs = 0;       ///< everything else of the path
    double cpuMsPerFrame = 0;
    int frames = 0;
    int framesWithHand = 0;
};

/// CPU time of the calling thread: the whole frame path runs on the camera's output queue.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

/// The hand-pose service, timed.
class TimedHandPose final : public HandPoseProcessor {
public:
    explicit TimedHandPose(HandPoseService& vision) : vision_(vision) {}

    std::optional<HandPoseResult> processPixelBuffer(const PixelBuffer& frame) override {
        const double start = monotonicSeconds();
        auto result = vision_.processPixelBuffer(frame);
        lastMs = (monotonicSeconds() - start) * 1000.0;
        return result;
    }
    void resetSequence() override { vision_.resetSequence(); }

    /// Milliseconds of the last detection; read on the frame's thread.
    double lastMs = 0;

private:
    HandPoseService& vision_;
};

/// Plays the image at a camera's 30 frames per second and times `runs` frames.
Figures measure(const Options& options, const std::filesystem::path& replayFolder, bool withPalmDetection) {
    // The application's palm detector, with the landmark model asked for.
    auto detector = std::make_shared<NeuralHandPoseDetector>(defaultModelDirectory(), HandModelVariant::full,
                                                             options.landmarkModel);
    detector->prepare();
    HandPoseService vision(VisionConfiguration{1, 0.4f, 30, true}, detector);
    TimedHandPose timedVision(vision);
    GestureRecognizer recognizer;

    VantoSettings settings;
    settings.isTrackingEnabled = true;
    settings.isPaused = false;
    FramePipeline pipeline(
        FrameStages{
            .handPose = timedVision,
            .diagnostics = DiagnosticsLogger::shared(),
            .input = InputControls::shared(),
            .recognizer = recognizer,
        },
        settings);
    pipeline.open(1);

    constexpr int kWarmUpFrames = 5;
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<double> wallMs;
    std::vector<double> detectionMs;
    std::vector<double> restMs;
    double cpuSeconds = 0;
    int seen = 0;
    int withHand = 0;

    ReplayFrameSource camera(replayFolder, ReplayOptions{.framesPerSecond = 30, .loop = true});
    camera.setFrameHandler([&](const PixelBuffer& frame) {
        {
            std::lock_guard guard(mutex);
            if (seen >= kWarmUpFrames + options.runs) return;
        }
        if (withPalmDetection) vision.resetSequence();
        const double cpu0 = threadCpuSeconds();
        const double t0 = monotonicSeconds();
        const auto outcome = pipeline.processFrame(frame);
        const double t1 = monotonicSeconds();
        const double cpu1 = threadCpuSeconds();
        std::lock_guard guard(mutex);
        if (++seen > kWarmUpFrames) {
            wallMs.push_back((t1 - t0) * 1000.0);
            detectionMs.push_back(timedVision.lastMs);
            restMs.push_back(wallMs.back() - timedVision.lastMs);
            cpuSeconds += cpu1 - cpu0;
            if (outcome && outcome->result.primaryHand) ++withHand;
        }
        if (seen >= kWarmUpFrames + options.runs) finished.notify_all();
    });
    camera.startCapture();
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return seen >= kWarmUpFrames + options.runs; });
    }
    camera.stopCapture();
    camera.setFrameHandler({});
    camera.camera().outputQueue().drain();

    Figures figures;
    figures.frames = static_cast<int>(wallMs.size());
    figures.framesWithHand = withHand;
    figures.medianMs = percentile(wallMs, 0.5);
    figures.p99Ms = percentile(wallMs, 0.99);
    figures.detectionMedianMs = percentile(detectionMs, 0.5);
    figures.restMedianMs = percentile(restMs, 0.5);
    figures.cpuMsPerFrame = figures.frames ? cpuSeconds * 1000.0 / figures.frames : 0;
    return figures;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--runs" && hasValue) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--model" && hasValue) {
            const std::string model = argv[++i];
            if (model == "lite") options.landmarkModel = HandModelVariant::lite;
            else if (model == "full") options.landmarkModel = HandModelVariant::full;
            else return false;
        } else if (argument == "--image" && hasValue) {
            options.image = argv[++i];
        } else if (argument == "--json") {
            options.json = true;
        } else {
            return false;
        }
    }
    return true;
}

void report(const char* name, const Options& options, const Figures& figures) {
    const char* model = options.landmarkModel == HandModelVariant::lite ? "lite" : "full";
    if (options.json) {
        std::printf("{\"case\":\"%s\",\"landmarkModel\":\"%s\",\"frames\":%d,\"framesWithHand\":%d,"
                    "\"medianMs\":%.3f,\"p99Ms\":%.3f,\"cpuMsPerFrame\":%.3f,\"detectionMedianMs\":%.3f,"
                    "\"restMedianMs\":%.3f}\n",
                    name, model, figures.frames, figures.framesWithHand, figures.medianMs, figures.p99Ms,
                    figures.cpuMsPerFrame, figures.detectionMedianMs, figures.restMedianMs);
    } else {
        std::printf("%-22s %s landmarks  %4d frames (%d with a hand)  median %.2f ms  p99 %.2f ms  cpu %.2f ms/frame"
                    "  (detection %.2f ms, rest %.3f ms)\n",
                    name, model, figures.frames, figures.framesWithHand, figures.medianMs, figures.p99Ms,
                    figures.cpuMsPerFrame, figures.detectionMedianMs, figures.restMedianMs);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--runs N] [--model lite|full] [--image PATH] [--json]\n", argv[0]);
        return 2;
    }
    if (!std::filesystem::is_regular_file(options.image)) {
        std::fprintf(stderr, "no image at %s (scripts/setup fetches the test photos)\n", options.image.c_str());
        return 1;
    }
    // The replay source plays a folder: one holding just the image.
    std::string pattern = (std::filesystem::temp_directory_path() / "vanto-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder: %s\n", std::strerror(errno));
        return 1;
    }
    const std::filesystem::path folder = pattern;
    std::filesystem::copy_file(options.image, folder / options.image.filename());

    // Events are recorded, not posted to the desktop.
    ScopedInputEventSink sink(std::make_shared<RecordingEventSink>());
    int status = 0;
    try {
        report("tracked frame", options, measure(options, folder, false));
        report("palm detection frame", options, measure(options, folder, true));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    }
    std::filesystem::remove_all(folder);
    return status;
}
