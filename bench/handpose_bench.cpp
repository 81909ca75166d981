// Runs the CPU hand detector on still images and reports the hands it finds and
// how long each stage takes.
//
//   handpose_bench [--model lite|full] [--precision fp32|int8|both] [--runs N] [--pace MS] [--json]
//                  [--operators] IMAGE...
//
// --model runs both models in that size; without it, the detector's default pair
// (full palm detector, lite landmark model). --precision picks both networks'
// arithmetic (default: the detector's own choice, see VANTO_HAND_PRECISION); "both"
// measures single precision and 8 bits one after the other and reports the palm stage's
// time in each and how far the 8-bit joints lie from the single-precision ones, in
// percent of the crop's side.
// For every image: the hands (chirality, confidence, the 21 joints as
// name -> [x, y, confidence], origin at the bottom left), the median and p90
// milliseconds of the palm stage, the landmark stage (and of it, sampling the crop
// and running the network) and the whole frame with palm detection, of a followed
// ("tracked") frame that runs the landmark model only, and the cold first frame
// (model loading and warm-up included). --operators adds each operation's median
// time in the palm and landmark networks (in single precision, each operation run
// alone; in 8 bits, each step of the planned graph).
// --pace waits MS milliseconds before each followed frame, as a camera at 30 fps would
// (33): caches and clocks then cool between frames as they do in the application.
// Models come from VANTO_MODEL_DIR, else the build's share/vanto/models.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Vision/ImageDecoding.h"
#include "Vision/NeuralHandPoseDetector.h"
#include "Vision/Runtime/ActivationRanges.h"
#include "Vision/Runtime/GraphRunner.h"
#include "Vision/Runtime/Int8GraphRunner.h"

namespace {

using namespace vanto;
using Clock = std::chrono::steady_clock;

// Returns the wall-clock milliseconds elapsed since `start`, measured on the steady clock.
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
    std::cerr << "usage: handpose_bench [--model lite|full] [--precision fp32|int8|both] [--runs N] [--pace MS] [--json] "
                 "[--operators] IMAGE...\n";
    return 2;
}

/// One operation of the graph alone, with its own inputs: its median time over `runs`.
double timeOperation(const nn::Graph& graph, const nn::Operation& operation, int runs) {
    // Builds a graph holding only this operation. `remap` maps the full graph's tensor indices to
    // the small graph's indices, and each tensor is copied at most once.
    nn::Graph single;
    std::vector<int> remap(graph.tensors.size(), -1);
    auto take = [&](int index) {
        // An index of -1 marks an absent operand and stays -1.
        if (index < 0) return -1;
        auto& slot = remap[static_cast<std::size_t>(index)];
        if (slot < 0) {
            slot = static_cast<int>(single.tensors.size());
            single.tensors.push_back(graph.tensors[static_cast<std::size_t>(index)]);
            // Tensors that are neither constant nor among the operation's outputs become inputs of
            // the one-operation graph. Constants such as weights are copied along as they are.
            if (!single.tensors.back().isConstant() &&
                std::find(operation.outputs.begin(), operation.outputs.end(), index) == operation.outputs.end()) {
                single.inputs.push_back(slot);
            }
        }
        return slot;
    };
    nn::Operation copy = operation;
    for (auto& input : copy.inputs) input = take(input);
    for (auto& output : copy.outputs) output = take(output);
    single.outputs = copy.outputs;
    single.operations.push_back(copy);
    nn::GraphRunner runner(std::move(single));
    // The first run is an untimed warm-up.
    runner.run();
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        runner.run();
        times.push_back(msSince(start));
    }
    return summarize(times).median;
}

nlohmann::ordered_json operationTimes(const std::string& stage, HandModelVariant variant, HandModelPrecision precision,
                                      int runs) {
    // The model file is chosen by stage name and size, from the default model directory.
    const auto path = defaultModelDirectory() / handModelFileName(stage, variant);
    const nn::Graph graph = nn::loadTfliteModel(path);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    double total = 0;
    // In 8 bits, the runner needs the activation ranges stored in the file found next to the
    // model. Its timeSteps gives one time per planned step.
    if (precision == HandModelPrecision::int8) {
        nn::Int8GraphRunner runner(graph, nn::readActivationRanges(nn::activationRangesFile(path)),
                                   nn::int8::bestKernels());
        runner.run();
        for (const auto& step : runner.timeSteps(runs)) {
            list.push_back({step.name, step.milliseconds});
            total += step.milliseconds;
        }
    } else {
        // In single precision each operation is timed alone by timeOperation. The total is
        // therefore the sum of the separate times, not a run of the whole graph.
        for (const auto& operation : graph.operations) {
            const double ms = timeOperation(graph, operation, runs);
            const auto& output = graph.tensors[static_cast<std::size_t>(operation.outputs[0])];
            std::string shape;
            // The first output's dimensions are joined with "x", so a shape {1, 8, 8} reads
            // "1x8x8".
            for (int d : output.shape) shape += (shape.empty() ? "" : "x") + std::to_string(d);
            list.push_back({std::string(nn::toString(operation.kind)) + " -> " + shape, ms});
            total += ms;
        }
    }
    return {{"network", stage}, {"precision", std::string(toString(precision))}, {"totalMs", total}, {"operations", list}};
}

struct Measured {
    nlohmann::ordered_json line;
    std::vector<HandObservation> hands;
};

Measured measure(const std::string& path, const PixelBuffer& frame, std::optional<HandModelVariant> variant,
                 HandModelPrecision precision, int runs, double paceMs) {
    // With --model both networks have that size; without it, the full palm model is paired with
    // the lite landmark model.
    auto detector = variant ? NeuralHandPoseDetector(defaultModelDirectory(), *variant, *variant, precision)
                            : NeuralHandPoseDetector(defaultModelDirectory(), HandModelVariant::full,
                                                     HandModelVariant::lite, precision);
    // The cold time spans making the first sequence and the first detection, so model loading and
    // warm-up fall inside it.
    auto start = Clock::now();
    auto sequence = detector.makeSequence();
    auto hands = detector.detect(frame, 1, *sequence);
    const double coldMs = msSince(start);

    std::vector<double> palm, landmark, crop, network, frameMs, tracked;
    for (int run = 0; run < runs; ++run) {
        // Each run starts from a fresh sequence, so nothing is followed and palm detection runs
        // every time. The stage timings are read right after each detection.
        auto fresh = detector.makeSequence();
        start = Clock::now();
        detector.detect(frame, 1, *fresh);
        frameMs.push_back(msSince(start));
        const auto timings = detector.lastTimings();
        palm.push_back(timings.palmMs);
        landmark.push_back(timings.landmarkMs);
        crop.push_back(timings.landmarkCropMs);
        network.push_back(timings.landmarkNetworkMs);
    }
    // Followed frames: the hand found above is tracked from its joints.
    auto following = detector.makeSequence();
    // This untimed detection finds the hand that the following timed runs then track.
    detector.detect(frame, 1, *following);
    for (int run = 0; run < runs; ++run) {
        // The pause happens before the clock starts, so it never counts towards the tracked time.
        if (paceMs > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(paceMs));
        start = Clock::now();
        detector.detect(frame, 1, *following);
        tracked.push_back(msSince(start));
    }

    nlohmann::ordered_json handList = nlohmann::ordered_json::array();
    // The hands reported are those found on the cold first frame.
    for (const auto& hand : hands) {
        nlohmann::ordered_json joints = nlohmann::ordered_json::object();
        // A hand's confidence is the highest confidence among its joints; absent joints are
        // skipped.
        float confidence = 0;
        for (HandJointName name : kAllHandJointNames) {
            const auto& point = hand[name];
            if (!point) continue;
            joints[std::string(toString(name))] = {point->x, point->y, point->confidence};
            confidence = std::max(confidence, point->confidence);
        }
        // A chirality of -1 is reported as Left, 1 as Right, and any other value as Unknown.
        handList.push_back({{"chirality", hand.chirality == -1 ? "Left" : hand.chirality == 1 ? "Right" : "Unknown"},
                            {"confidence", confidence},
                            {"joints", joints}});
    }
    nlohmann::ordered_json line = {
        {"image", path},
        {"model", !variant ? "palm full, landmark lite" : *variant == HandModelVariant::lite ? "lite" : "full"},
        {"palmPrecision", std::string(toString(detector.palmPrecision()))},
        {"precision", std::string(toString(detector.landmarkPrecision()))},
        {"runs", runs},
        {"hands", handList},
        {"palmMs", toJson(summarize(palm))},
        {"landmarkMs", toJson(summarize(landmark))},
        {"landmarkCropMs", toJson(summarize(crop))},
        {"landmarkNetworkMs", toJson(summarize(network))},
        {"frameMs", toJson(summarize(frameMs))},
        {"trackedFrameMs", toJson(summarize(tracked))},
        {"coldFirstFrameMs", coldMs},
    };
    // The note is added only when the detector gives a non-empty one.
    if (!detector.precisionNote().empty()) line["note"] = detector.precisionNote();
    return {line, hands};
}

/// How far the joints of `other` lie from those of `reference`, in percent of the side
/// of the crop the landmark model looks at (the region around the reference hand).
nlohmann::ordered_json jointDifference(const std::vector<HandObservation>& reference,
                                       const std::vector<HandObservation>& other, const PixelBuffer& frame) {
    // When the two precisions found different numbers of hands, only the counts are reported, with
    // no distances.
    if (reference.size() != other.size()) {
        return {{"sameHands", false}, {"hands", reference.size()}, {"otherHands", other.size()}};
    }
    double sum = 0, largest = 0;
    int count = 0;
    for (std::size_t h = 0; h < reference.size(); ++h) {
        std::vector<Point> joints;
        // Points are turned into pixels with y flipped, since their origin is at the bottom left.
        // Every joint of both hands must be present, because each point is dereferenced.
        for (const auto& point : reference[h].points) {
            joints.push_back({point->x * frame.width, (1.0 - point->y) * frame.height});
        }
        // The crop side is the width of the hand region that the reference hand's landmarks give.
        const double side = handregion::handRegionFromLandmarks(joints).width;
        for (std::size_t j = 0; j < kHandJointCount; ++j) {
            // Differences need no y flip, since flipping would only change the sign and hypot
            // ignores it.
            const double dx = (other[h].points[j]->x - reference[h].points[j]->x) * frame.width;
            const double dy = (other[h].points[j]->y - reference[h].points[j]->y) * frame.height;
            // A joint 3 pixels away in a 150-pixel crop counts as 2 percent.
            const double percent = 100.0 * std::hypot(dx, dy) / side;
            sum += percent;
            largest = std::max(largest, percent);
            ++count;
        }
    }
    // The mean runs over every joint of every hand. With no hands it is 0.
    return {{"sameHands", true}, {"meanPercentOfCrop", count ? sum / count : 0.0}, {"maxPercentOfCrop", largest}};
}

// Prints one text line from the JSON that measure built, so its keys must match the ones measure
// writes.
void printLine(const nlohmann::ordered_json& line) {
    std::printf("%s [%s, palm %s, landmarks %s]: %zu hand(s); palm %.2f ms (p90 %.2f), landmarks %.2f ms (p90 %.2f; crop %.2f, "
                "network %.2f), frame %.2f ms (p90 %.2f), tracked frame %.2f ms (p90 %.2f), cold first frame %.1f ms\n",
                line["image"].get<std::string>().c_str(), line["model"].get<std::string>().c_str(),
                line["palmPrecision"].get<std::string>().c_str(), line["precision"].get<std::string>().c_str(),
                line["hands"].size(),
                line["palmMs"]["median"].get<double>(), line["palmMs"]["p90"].get<double>(),
                line["landmarkMs"]["median"].get<double>(), line["landmarkMs"]["p90"].get<double>(),
                line["landmarkCropMs"]["median"].get<double>(), line["landmarkNetworkMs"]["median"].get<double>(),
                line["frameMs"]["median"].get<double>(), line["frameMs"]["p90"].get<double>(),
                line["trackedFrameMs"]["median"].get<double>(), line["trackedFrameMs"]["p90"].get<double>(),
                line["coldFirstFrameMs"].get<double>());
    if (line.contains("note")) std::printf("  %s\n", line["note"].get<std::string>().c_str());
    for (const auto& hand : line["hands"]) {
        std::printf("  %s hand, confidence %.2f, wrist (%.3f, %.3f), index tip (%.3f, %.3f)\n",
                    hand["chirality"].get<std::string>().c_str(), hand["confidence"].get<double>(),
                    hand["joints"]["wrist"][0].get<double>(), hand["joints"]["wrist"][1].get<double>(),
                    hand["joints"]["indexTip"][0].get<double>(), hand["joints"]["indexTip"][1].get<double>());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<HandModelVariant> variant;
    // The default is one pass, in the precision the detector would choose on its own.
    std::vector<HandModelPrecision> precisions = {defaultHandModelPrecision()};
    int runs = 20;
    double paceMs = 0;
    bool json = false;
    bool operators = false;
    std::vector<std::string> images;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--model" && i + 1 < argc) {
            const std::string name = argv[++i];
            if (name == "lite") variant = HandModelVariant::lite;
            else if (name == "full") variant = HandModelVariant::full;
            else return usage();
        } else if (argument == "--precision" && i + 1 < argc) {
            const std::string name = argv[++i];
            if (name == "both") {
                precisions = {HandModelPrecision::float32, HandModelPrecision::int8};
            } else if (const auto precision = handModelPrecisionFromString(name)) {
                precisions = {*precision};
            } else {
                return usage();
            }
        } else if (argument == "--runs" && i + 1 < argc) {
            try {
                // stoi throws on text that does not start with a number, but accepts a number
                // followed by other text, so "12abc" reads as 12.
                runs = std::stoi(argv[++i]);
            } catch (const std::exception&) {
                return usage();
            }
            if (runs < 1) return usage();
        } else if (argument == "--pace" && i + 1 < argc) {
            try {
                paceMs = std::stod(argv[++i]);
            } catch (const std::exception&) {
                return usage();
            }
            // The negated form also rejects NaN, which fails both comparisons.
            if (!(paceMs >= 0 && paceMs <= 1000)) return usage();
        } else if (argument == "--json") {
            json = true;
        } else if (argument == "--operators") {
            operators = true;
        } else if (!argument.empty() && argument[0] == '-') {
            return usage();
        } else {
            images.push_back(argument);
        }
    }
    if (images.empty()) return usage();

    int status = 0;
    for (const auto& path : images) {
        // An image that cannot be read marks the run as failed, and the remaining images are still
        // measured.
        auto frame = decodeImageToBGRA(path);
        if (!frame) {
            std::cerr << "handpose_bench: cannot read image " << path << "\n";
            status = 1;
            continue;
        }
        try {
            std::vector<Measured> results;
            for (HandModelPrecision precision : precisions) {
                results.push_back(measure(path, *frame, variant, precision, runs, paceMs));
                if (json) {
                    std::cout << results.back().line.dump() << std::endl;
                } else {
                    printLine(results.back().line);
                }
            }
            // Two results exist only with --precision both, where single precision comes first and
            // 8 bits second.
            if (results.size() == 2) {
                auto difference = jointDifference(results[0].hands, results[1].hands, *frame);
                const double palmSingle = results[0].line["palmMs"]["median"].get<double>();
                const double palmEightBit = results[1].line["palmMs"]["median"].get<double>();
                difference["palmMs"] = {{"fp32", palmSingle}, {"int8", palmEightBit}};
                if (json) {
                    std::cout << nlohmann::ordered_json{{"image", path}, {"int8VersusFp32", difference}}.dump()
                              << std::endl;
                    // In JSON mode the comparison is written as its own line, and the text lines
                    // below are skipped.
                    continue;
                }
                std::printf("  palm stage: %.2f ms in 8 bits, %.2f ms in single precision (%.2fx)\n", palmEightBit,
                            palmSingle, palmSingle > 0 ? palmEightBit / palmSingle : 0.0);
                if (difference["sameHands"].get<bool>()) {
                    std::printf("  8-bit joints from single-precision ones: mean %.2f%%, largest %.2f%% of the crop\n",
                                difference["meanPercentOfCrop"].get<double>(),
                                difference["maxPercentOfCrop"].get<double>());
                } else {
                    std::printf("  8-bit and single precision found different hands\n");
                }
            }
        } catch (const std::exception& error) {
            std::cerr << "handpose_bench: " << path << ": " << error.what() << "\n";
            status = 1;
        }
    }
    if (operators) {
        try {
            // Without --model, the sizes match the detector's default pair of a full palm model
            // and a lite landmark model.
            const std::pair<std::string, HandModelVariant> networks[] = {
                {"palm_detection", variant.value_or(HandModelVariant::full)},
                {"hand_landmark", variant.value_or(HandModelVariant::lite)}};
            for (const auto& [stage, size] : networks) {
                for (HandModelPrecision precision : precisions) {
                    const auto times = operationTimes(stage, size, precision, runs);
                    if (json) {
                        std::cout << times.dump() << std::endl;
                        continue;
                    }
                    std::printf("%s network, %s, operations alone: %.3f ms in all\n", stage.c_str(),
                                times["precision"].get<std::string>().c_str(), times["totalMs"].get<double>());
                    for (const auto& entry : times["operations"]) {
                        std::printf("  %7.4f ms  %s\n", entry[1].get<double>(), entry[0].get<std::string>().c_str());
                    }
                }
            }
        } catch (const std::exception& error) {
            std::cerr << "handpose_bench: " << error.what() << "\n";
            status = 1;
        }
    }
    // Returns 1 if any image or the operator timing failed; usage errors returned 2 earlier.
    return status;
}
