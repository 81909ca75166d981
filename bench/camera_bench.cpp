// Cost of turning one 1280x720 camera frame into BGRA, per format the camera may deliver (the
// whole conversion, storage included, and the YUV row converters alone), and of handing frames
// through the camera pipeline (replayed, newest-frame delivery).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

#include "Camera/FrameConversion.h"
#include "Camera/ReplayFrameSource.h"
#include "Camera/YuvConversion.h"
#include "support/JpegEncoding.h"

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
BENCHMARK_CAPTURE(convertFrame, UYVY, V4L2_PIX_FMT_UYVY, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertFrame, BGR24, V4L2_PIX_FMT_BGR24, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertFrame, BGRA, V4L2_PIX_FMT_ABGR32, 4)->Unit(benchmark::kMillisecond);

// The YUYV rows of a frame alone, into one reused buffer, by each converter this processor runs.
void convertYuvRows(benchmark::State& state, bool fast) {
    if (fast && !vanto::yuv::hasAvx2()) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    std::vector<std::uint8_t> in(static_cast<std::size_t>(kWidth) * kHeight * 2);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 31);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
    const auto convert = fast ? &vanto::yuv::convertRowAvx2 : &vanto::yuv::convertRowPortable;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) convert(in.data() + y * kWidth * 2, out.data() + y * kWidth * 4, kWidth, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(convertYuvRows, portable, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertYuvRows, AVX2, true)->Unit(benchmark::kMillisecond);

// An MJPEG camera's 1280x720 frame: a smooth picture with some grain, 4:2:2, quality 85.
std::vector<std::uint8_t> mjpegFrame() {
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::uint32_t grain = 1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            grain = grain * 1664525u + 1013904223u;
            std::uint8_t* pixel = bgr.data() + (static_cast<std::size_t>(y) * kWidth + x) * 3;
            const int noise = static_cast<int>(grain >> 28) - 8;
            pixel[0] = static_cast<std::uint8_t>(std::clamp(120 + static_cast<int>(60 * std::sin(x / 90.0)) + noise, 0, 255));
            pixel[1] = static_cast<std::uint8_t>(std::clamp(110 + static_cast<int>(50 * std::cos(y / 70.0)) + noise, 0, 255));
            pixel[2] = static_cast<std::uint8_t>(std::clamp(140 + (x + y) / 30 + noise, 0, 255));
        }
    }
    return vanto::testing::encodeJpeg(kWidth, kHeight, bgr, 85);
}

// An MJPEG frame decoded straight to BGRA, as the camera path does.
void convertMjpeg(benchmark::State& state) {
    const auto jpeg = mjpegFrame();
    const vanto::VideoFrameView view{{V4L2_PIX_FMT_MJPEG, kWidth, kHeight, 0}, jpeg.data(), jpeg.size()};
    for (auto _ : state) benchmark::DoNotOptimize(vanto::convertToBGRA(view));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(convertMjpeg)->Unit(benchmark::kMillisecond);

// The same frame the way through 24 bits: decoded to BGR24 (as libv4l2 hands on an MJPEG camera's
// frames, leaving out its own copies), then converted to BGRA.
void convertMjpegThroughBgr24(benchmark::State& state) {
    const auto jpeg = mjpegFrame();
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), jpeg.size());
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = bgr.data() + static_cast<std::size_t>(info.output_scanline) * kWidth * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        const vanto::VideoFrameView view{{V4L2_PIX_FMT_BGR24, kWidth, kHeight, 0}, bgr.data(), bgr.size()};
        benchmark::DoNotOptimize(vanto::convertToBGRA(view));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(convertMjpegThroughBgr24)->Unit(benchmark::kMillisecond);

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
