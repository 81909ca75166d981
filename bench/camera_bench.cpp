// Cost of turning one 1280x720 camera frame into BGRA, per format the camera may deliver,
// and of handing frames through the camera pipeline (replayed, newest-frame delivery).
#include <benchmark/benchmark.h>
#include <linux/videodev2.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "Camera/FrameConversion.h"
#include "Camera/ReplayFrameSource.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

void convertFrame(benchmark::State& state, std::uint32_t format, int bytesPerPixel) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * bytesPerPixel);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
    const vanto::VideoFrameView view{{format, kWidth, kHeight, 0}, bytes.data(), bytes.size()};
    for (auto _ : state) benchmark::DoNotOptimize(vanto::convertToBGRA(view));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(convertFrame, YUYV, V4L2_PIX_FMT_YUYV, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertFrame, BGR24, V4L2_PIX_FMT_BGR24, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertFrame, BGRA, V4L2_PIX_FMT_ABGR32, 4)->Unit(benchmark::kMillisecond);

// Frames per second that reach the handler from a replay asked for 1000 frames per second.
void replayThroughput(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "vanto-camera-bench";
    std::filesystem::create_directories(folder);
    {
        std::ofstream image(folder / "frame.ppm", std::ios::binary);
        image << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
        image << std::string(static_cast<std::size_t>(kWidth) * kHeight * 3, '\x40');
    }
    vanto::ReplayFrameSource source(folder, {1000, true});
    std::atomic<long> frames{0};
    source.setFrameHandler([&](const vanto::PixelBuffer&) { ++frames; });
    source.startCapture();
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    source.stopCapture();
    source.camera().sessionQueue().drain();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}
BENCHMARK(replayThroughput)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
