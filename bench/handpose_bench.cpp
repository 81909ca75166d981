// Runs the CPU hand detector on still images and reports the hands it finds and
// how long each stage takes.
//
//   handpose_bench [--model lite|full] [--runs N] [--json] IMAGE...
//
// --model runs both models in that size; without it, the detector's default pair
// (full palm detector, lite landmark model).
// For every image: the hands (chirality, confidence, the 21 joints as
// name -> [x, y, confidence], origin at the bottom left), the median and p90
// milliseconds of the palm stage, the landmark stage and the whole frame with palm
// detection, of a followed ("tracked") frame that runs the landmark model only, and
// the cold first frame (model loading and warm-up included). Models come from
// VANTO_MODEL_DIR, else the build's share/vanto/models.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Vision/ImageDecoding.h"
#include "Vision/NeuralHandPoseDetector.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Summary {
    double median = 0;
    double p90 = 0;
};

Summary summarize(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)]; };
    return {at(0.5), at(0.9)};
}

nlohmann::ordered_json toJson(const Summary& summary) { return {{"median", summary.median}, {"p90", summary.p90}}; }

int usage() {
    std::cerr << "usage: handpose_bench [--model lite|full] [--runs N] [--json] IMAGE...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vanto;
    std::optional<HandModelVariant> variant;
    int runs = 20;
    bool json = false;
    std::vector<std::string> images;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--model" && i + 1 < argc) {
            const std::string name = argv[++i];
            if (name == "lite") variant = HandModelVariant::lite;
            else if (name == "full") variant = HandModelVariant::full;
            else return usage();
        } else if (argument == "--runs" && i + 1 < argc) {
            try {
                runs = std::stoi(argv[++i]);
            } catch (const std::exception&) {
                return usage();
            }
            if (runs < 1) return usage();
        } else if (argument == "--json") {
            json = true;
        } else if (!argument.empty() && argument[0] == '-') {
            return usage();
        } else {
            images.push_back(argument);
        }
    }
    if (images.empty()) return usage();

    int status = 0;
    for (const auto& path : images) {
        auto frame = decodeImageToBGRA(path);
        if (!frame) {
            std::cerr << "handpose_bench: cannot read image " << path << "\n";
            status = 1;
            continue;
        }
        try {
            auto detector = variant ? NeuralHandPoseDetector(defaultModelDirectory(), *variant, *variant)
                                    : NeuralHandPoseDetector(defaultModelDirectory());
            auto start = Clock::now();
            auto sequence = detector.makeSequence();
            auto hands = detector.detect(*frame, 1, *sequence);
            const double coldMs = msSince(start);

            std::vector<double> palm, landmark, frameMs, tracked;
            for (int run = 0; run < runs; ++run) {
                auto fresh = detector.makeSequence();
                start = Clock::now();
                detector.detect(*frame, 1, *fresh);
                frameMs.push_back(msSince(start));
                const auto timings = detector.lastTimings();
                palm.push_back(timings.palmMs);
                landmark.push_back(timings.landmarkMs);
            }
            // Followed frames: the hand found above is tracked from its joints.
            auto following = detector.makeSequence();
            detector.detect(*frame, 1, *following);
            for (int run = 0; run < runs; ++run) {
                start = Clock::now();
                detector.detect(*frame, 1, *following);
                tracked.push_back(msSince(start));
            }

            nlohmann::ordered_json handList = nlohmann::ordered_json::array();
            for (const auto& hand : hands) {
                nlohmann::ordered_json joints = nlohmann::ordered_json::object();
                float confidence = 0;
                for (HandJointName name : kAllHandJointNames) {
                    const auto& point = hand[name];
                    if (!point) continue;
                    joints[std::string(toString(name))] = {point->x, point->y, point->confidence};
                    confidence = std::max(confidence, point->confidence);
                }
                handList.push_back({{"chirality", hand.chirality == -1 ? "Left" : hand.chirality == 1 ? "Right" : "Unknown"},
                                    {"confidence", confidence},
                                    {"joints", joints}});
            }
            nlohmann::ordered_json line = {
                {"image", path},
                {"model", !variant ? "palm full, landmark lite" : *variant == HandModelVariant::lite ? "lite" : "full"},
                {"runs", runs},
                {"hands", handList},
                {"palmMs", toJson(summarize(palm))},
                {"landmarkMs", toJson(summarize(landmark))},
                {"frameMs", toJson(summarize(frameMs))},
                {"trackedFrameMs", toJson(summarize(tracked))},
                {"coldFirstFrameMs", coldMs},
            };
            if (json) {
                std::cout << line.dump() << std::endl;
            } else {
                std::printf("%s: %zu hand(s); palm %.2f ms (p90 %.2f), landmarks %.2f ms (p90 %.2f), frame %.2f ms "
                            "(p90 %.2f), tracked frame %.2f ms (p90 %.2f), cold first frame %.1f ms\n",
                            path.c_str(), hands.size(), line["palmMs"]["median"].get<double>(),
                            line["palmMs"]["p90"].get<double>(), line["landmarkMs"]["median"].get<double>(),
                            line["landmarkMs"]["p90"].get<double>(), line["frameMs"]["median"].get<double>(),
                            line["frameMs"]["p90"].get<double>(), line["trackedFrameMs"]["median"].get<double>(),
                            line["trackedFrameMs"]["p90"].get<double>(), coldMs);
                for (const auto& hand : handList) {
                    std::printf("  %s hand, confidence %.2f, wrist (%.3f, %.3f), index tip (%.3f, %.3f)\n",
                                hand["chirality"].get<std::string>().c_str(), hand["confidence"].get<double>(),
                                hand["joints"]["wrist"][0].get<double>(), hand["joints"]["wrist"][1].get<double>(),
                                hand["joints"]["indexTip"][0].get<double>(),
                                hand["joints"]["indexTip"][1].get<double>());
                }
            }
        } catch (const std::exception& error) {
            std::cerr << "handpose_bench: " << path << ": " << error.what() << "\n";
            status = 1;
        }
    }
    return status;
}
