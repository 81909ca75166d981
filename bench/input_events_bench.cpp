// Cost per call of the pointer steps of one frame and of posting an event into the recording
// sink (median and p99 in nanoseconds over the repetitions):
//   build/bench/input_events_bench --benchmark_repetitions=20 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Input/CursorController.h"
#include "Input/MouseEventController.h"
#include "Input/Platform/RecordingEventSink.h"
#include "Input/ScrollController.h"
#include "Utilities/CoordinateMapper.h"
#include "Utilities/MotionSmoother.h"
#include "Utilities/TrackpadMotionController.h"

namespace {

using namespace vanto;

constexpr Rect kFrame{0, 0, 1920, 1080};

double p99(const std::vector<double>& values) {
    auto sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(sorted.size() * 0.99))];
}

// Empties the record now and then, outside the timing, so that it does not grow without end.
void trimRecord(benchmark::State& state, RecordingEventSink& sink, std::size_t& calls, bool drainClicks = false) {
    if (++calls % 1024 != 0) return;
    state.PauseTiming();
    if (drainClicks) MouseEventController::shared().waitUntilIdle();
    sink.clear();
    state.ResumeTiming();
}

// A fingertip wandering over the picture, one step per frame.
NormalizedPoint fingertip(std::size_t i) {
    return {0.3 + 0.4 * ((i * 37) % 100) / 100.0, 0.3 + 0.4 * ((i * 53) % 100) / 100.0};
}

void BM_CoordinateMapper(benchmark::State& state) {
    const CoordinateMapper mapper;
    ScreenPoint previous{960, 540};
    std::size_t i = 0;
    for (auto _ : state) {
        previous = mapper.mapToScreen(fingertip(i++), previous, kFrame, 1.2);
        benchmark::DoNotOptimize(previous);
    }
}
BENCHMARK(BM_CoordinateMapper)->ComputeStatistics("p99", p99);

void BM_MotionSmoother(benchmark::State& state) {
    MotionSmoother smoother(1.0, 0.007, 1.0);
    double t = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const NormalizedPoint p = fingertip(i++);
        benchmark::DoNotOptimize(smoother.filter({p.x * 1920, p.y * 1080}, t += 1.0 / 30));
    }
}
BENCHMARK(BM_MotionSmoother)->ComputeStatistics("p99", p99);

// The trackpad step includes reading the cursor position through the sink.
void BM_TrackpadMotion(benchmark::State& state) {
    auto sink = std::make_shared<RecordingEventSink>();
    ScopedInputEventSink scope(sink);
    TrackpadMotionController motion(0.002);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(motion.update(fingertip(i++), 1.15, kFrame, true, 0.8, false, false));
    }
}
BENCHMARK(BM_TrackpadMotion)->ComputeStatistics("p99", p99);

// Posting one cursor move (warp and mouse-moved event) into the recording sink.
void BM_MoveCursor(benchmark::State& state) {
    auto sink = std::make_shared<RecordingEventSink>();
    ScopedInputEventSink scope(sink);
    std::size_t i = 0;
    for (auto _ : state) {
        CursorController::shared().moveCursor({double(i % 1920), double(i % 1080)});
        trimRecord(state, *sink, i);
    }
}
BENCHMARK(BM_MoveCursor)->ComputeStatistics("p99", p99);

// Queuing a click sequence: what the frame path pays (the sequence runs on its own queue).
void BM_QueueClick(benchmark::State& state) {
    auto sink = std::make_shared<RecordingEventSink>();
    ScopedInputEventSink scope(sink);
    std::size_t i = 0;
    for (auto _ : state) {
        MouseEventController::shared().leftClick(ScreenPoint{100, 100});
        trimRecord(state, *sink, i, true);
    }
    MouseEventController::shared().waitUntilIdle();
}
BENCHMARK(BM_QueueClick)->ComputeStatistics("p99", p99);

void BM_Scroll(benchmark::State& state) {
    auto sink = std::make_shared<RecordingEventSink>();
    ScopedInputEventSink scope(sink);
    std::size_t i = 0;
    for (auto _ : state) {
        ScrollController::shared().scroll(0.02, 0.01, true, 1.5);
        trimRecord(state, *sink, i);
    }
}
BENCHMARK(BM_Scroll)->ComputeStatistics("p99", p99);

}  // namespace

BENCHMARK_MAIN();
