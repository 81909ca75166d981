/*
 * Tests a diagnostics logger that keeps the newest sixty inference records, each a duration in
 * milliseconds and a time in seconds. From them it derives the frame rate and the mean duration.
 * It also keeps event and dropped-frame counters, which are called from several threads.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/DiagnosticsLogger.h"

namespace vanto {
namespace {

TEST(DiagnosticsLoggerTests, FrameRateOverTheWindow) {
    DiagnosticsLogger d;
    // With fewer than two samples there is no interval, so the rate is 0.
    EXPECT_EQ(d.currentFPS(), 0);
    d.recordInference(1, 10.0);
    EXPECT_EQ(d.currentFPS(), 0);
    d.recordInference(1, 10.5);
    // Two frames half a second apart: one interval over 0.5 s gives 2 FPS.
    EXPECT_DOUBLE_EQ(d.currentFPS(), 2.0);

    DiagnosticsLogger same;
    same.recordInference(1, 3.0);
    same.recordInference(1, 3.0);
    // Equal timestamps give a zero span, which reports 0 and does not divide by zero.
    EXPECT_EQ(same.currentFPS(), 0);

    // 60 frames from 100.00 s to 101.97 s: 59 / 1.97.
    DiagnosticsLogger worked;
    for (int i = 0; i < 60; ++i) worked.recordInference(1, 100.0 + 1.97 * i / 59.0);
    EXPECT_NEAR(worked.currentFPS(), 59 / 1.97, 1e-9);
}

TEST(DiagnosticsLoggerTests, KeepsTheNewestSixtyFrames) {
    DiagnosticsLogger d;
    EXPECT_EQ(d.averageInferenceMs(), 0);
    // Frame i lasts i ms and arrives at i * 0.1 s; the 61st pushes out the first.
    for (int i = 1; i <= 61; ++i) d.recordInference(i, i * 0.1);
    // Frames 2..61 remain: mean duration (2 + 61) / 2, time span 5.9 s for 59 intervals.
    EXPECT_DOUBLE_EQ(d.averageInferenceMs(), 31.5);
    EXPECT_NEAR(d.currentFPS(), 59 / 5.9, 1e-9);
}

TEST(DiagnosticsLoggerTests, CountersAreSafeAcrossThreads) {
    DiagnosticsLogger d;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                d.recordEvent();
                d.recordDroppedFrame();
                d.recordInference(1, i);
                (void)d.currentFPS();
            }
        });
    }
    for (auto& t : threads) t.join();
    // 4 threads times 1000 calls; any lost update would leave fewer.
    EXPECT_EQ(d.eventCount(), 4000);
    EXPECT_EQ(d.droppedFrameCount(), 4000);
}

}  // namespace
}  // namespace vanto
