// The cost of GestureRecognizer::process for one frame, with every event going to the recording sink.
//
//   gesture_recognizer_bench [--frames N]
//
// Three kinds of frame: pointing (a moving fingertip in trackpad mode: one cursor move per frame), a held pinch
// (pinch pending: no event) and two-finger scrolling (one scroll event per frame). Prints the median and p99 of
// the time per frame in microseconds. Goal: median under 20 µs on one core.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Configuration/VantoSettings.h"
#include "Gestures/GestureRecognizer.h"
#include "Input/Platform/RecordingEventSink.h"

namespace {

using namespace vanto;
using Clock = std::chrono::steady_clock;

constexpr double kFrameSeconds = 1.0 / 30;
constexpr double kPalm = 0.15;

enum class Pose { pointing, pinch, twoFingers };

// A right hand pointing up the picture with its wrist at (x, y); straight fingers run along +y from their
// knuckles, folded ones curl back towards the wrist.
HandSkeleton hand(Pose pose, double x, double y) {
    HandSkeleton skeleton;
    auto put = [&](HandJointName name, double ux, double uy) {
        skeleton.joints.insert(HandJoint{name, x + kPalm * ux, y + kPalm * uy, 0.9f});
    };
    put(HandJointName::wrist, 0, 0);
    struct Finger {
        HandJointName mcp, pip, dip, tip;
        double baseX, baseY;
        bool straight;
    };
    const bool middle = pose == Pose::twoFingers;
    const Finger fingers[] = {
        {HandJointName::indexMCP, HandJointName::indexPIP, HandJointName::indexDIP, HandJointName::indexTip, -0.25,
         0.95, true},
        {HandJointName::middleMCP, HandJointName::middlePIP, HandJointName::middleDIP, HandJointName::middleTip, 0.0,
         1.0, middle},
        {HandJointName::ringMCP, HandJointName::ringPIP, HandJointName::ringDIP, HandJointName::ringTip, 0.22, 0.93,
         false},
        {HandJointName::littleMCP, HandJointName::littlePIP, HandJointName::littleDIP, HandJointName::littleTip, 0.42,
         0.82, false},
    };
    for (const Finger& f : fingers) {
        put(f.mcp, f.baseX, f.baseY);
        put(f.pip, f.baseX, f.baseY + (f.straight ? 0.45 : 0.3));
        put(f.dip, f.baseX, f.baseY + (f.straight ? 0.72 : 0.12));
        put(f.tip, f.baseX, f.baseY + (f.straight ? 0.95 : -0.08));
    }
    put(HandJointName::thumbCMC, -0.35, 0.2);
    put(HandJointName::thumbMP, -0.6, 0.42);
    put(HandJointName::thumbIP, -0.35, 0.55);
    // Pinching: the thumb tip 0.1 palm scales from the index fingertip.
    if (pose == Pose::pinch) put(HandJointName::thumbTip, -0.35, 1.9);
    else put(HandJointName::thumbTip, 0.05, 0.45);
    skeleton.overallConfidence = 0.9f;
    return skeleton;
}

struct Summary {
    double median = 0;
    double p99 = 0;
    std::size_t events = 0;      ///< events posted over all frames
    std::string lastState;       ///< what the last frame was classified as
};

Summary summarize(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))]; };
    return {at(0.5), at(0.99), 0, {}};
}

Summary measure(Pose pose, int frames, const std::shared_ptr<RecordingEventSink>& sink) {
    GestureRecognizer recognizer;
    VantoSettings settings;
    settings.isTrackingEnabled = true;
    const Rect display = sink->mainDisplayBounds();
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(frames));
    std::size_t events = 0;
    for (int i = 0; i < frames; ++i) {
        // A back-and-forth motion of 0.004 per frame keeps the hand inside the picture; the pinch is held still.
        const double phase = static_cast<double>(i % 100);
        const double offset = pose == Pose::pinch ? 0 : 0.004 * (phase < 50 ? phase : 100 - phase);
        const HandPoseResult result(hand(pose, 0.4 + offset, 0.3 + offset), std::nullopt,
                                    TrackingState::tracking, 10.0 + i * kFrameSeconds, 1.0);
        const auto start = Clock::now();
        recognizer.process(result, settings, display);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (i % 1000 == 999 || i == frames - 1) {
            events += sink->events().size();
            sink->clear();
        }
    }
    Summary summary = summarize(std::move(micros));
    summary.events = events;
    summary.lastState = std::string(caseName(recognizer.activeState()));
    return summary;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 20000;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--frames" && i + 1 < argc) {
            frames = std::max(100, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: gesture_recognizer_bench [--frames N]\n");
            return 2;
        }
    }
    auto sink = std::make_shared<RecordingEventSink>();
    installInputEventSink(sink);
    std::printf("%-10s %12s %12s %10s  %s\n", "frame", "median_us", "p99_us", "events", "state");
    const std::pair<const char*, Pose> kinds[] = {
        {"pointing", Pose::pointing}, {"pinch", Pose::pinch}, {"scroll", Pose::twoFingers}};
    for (const auto& [name, pose] : kinds) {
        const Summary s = measure(pose, frames, sink);
        std::printf("%-10s %12.2f %12.2f %10zu  %s\n", name, s.median, s.p99, s.events, s.lastState.c_str());
    }
    return 0;
}
