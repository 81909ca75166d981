// vanto-calibrate: the value ranges of a hand model's tensors on photos, for running it
// in 8 bits.
//
//   vanto-calibrate palm|landmark lite|full OUTPUT.ranges.json PHOTO...
//
// Each photo (one hand in it) is also used mirrored, darker, brighter and with less
// contrast. The single-precision detector finds the hand in each. The landmark model then
// runs on crops around it turned, scaled and shifted the way following a moving hand
// turns, scales and shifts them. The palm detector runs on the letterboxed frame as the
// detector makes it: the photo, the photo at half its size in a frame of the same size
// (a hand at arm's length) at its centre and corners, and pictures without hands: the
// photo's rows above the hand, plain colours and noise. Every computed tensor's smallest
// and largest value is kept. Models come from VANTO_MODEL_DIR, else the build's
// share/vanto/models.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Utilities/Update/BundleSignature.h"
#include "Vision/ImageDecoding.h"
#include "Vision/NeuralHandPoseDetector.h"
#include "Vision/Runtime/ActivationRanges.h"
#include "Vision/Runtime/GraphRunner.h"

namespace {

using namespace vanto;

int usage() {
    std::cerr << "usage: vanto-calibrate palm|landmark lite|full OUTPUT.ranges.json PHOTO...\n";
    return 2;
}

/// The photo with every pixel passed through `change` (B, G, R; alpha kept).
template <typename Change>
PixelBuffer recoloured(const PixelBuffer& photo, Change change) {
    auto data = std::make_shared<std::vector<std::uint8_t>>(*photo.pixels);
    for (int y = 0; y < photo.height; ++y) {
        std::uint8_t* row = data->data() + photo.bytesPerRow * static_cast<std::size_t>(y);
        for (int x = 0; x < photo.width * 4; x += 4) {
            for (int c = 0; c < 3; ++c) {
                row[x + c] = static_cast<std::uint8_t>(std::clamp(std::lround(change(row[x + c])), 0L, 255L));
            }
        }
    }
    return PixelBuffer{photo.width, photo.height, photo.bytesPerRow, data};
}

PixelBuffer mirrored(const PixelBuffer& photo) {
    auto data = std::make_shared<std::vector<std::uint8_t>>(*photo.pixels);
    for (int y = 0; y < photo.height; ++y) {
        const std::uint8_t* from = photo.row(y);
        std::uint8_t* to = data->data() + photo.bytesPerRow * static_cast<std::size_t>(y);
        for (int x = 0; x < photo.width; ++x) std::copy_n(from + 4 * (photo.width - 1 - x), 4, to + 4 * x);
    }
    return PixelBuffer{photo.width, photo.height, photo.bytesPerRow, data};
}


/// The photo at half its size, in a black frame of its own size, its top left at (x, y).
PixelBuffer shrunk(const PixelBuffer& photo, int x, int y) {
    auto data = std::make_shared<std::vector<std::uint8_t>>(photo.bytesPerRow * static_cast<std::size_t>(photo.height), 0);
    for (int row = 0; row < photo.height / 2; ++row) {
        std::uint8_t* to = data->data() + photo.bytesPerRow * static_cast<std::size_t>(y + row) + 4 * x;
        for (int column = 0; column < photo.width / 2; ++column) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) sum += photo.row(2 * row + dy)[4 * (2 * column + dx) + c];
                }
                to[4 * column + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return PixelBuffer{photo.width, photo.height, photo.bytesPerRow, data};
}

PixelBuffer noise(int width, int height, unsigned seed) {
    std::mt19937 generator(seed);
    auto data = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * height * 4);
    for (auto& byte : *data) byte = static_cast<std::uint8_t>(generator());
    return PixelBuffer{width, height, static_cast<std::size_t>(width) * 4, data};
}

/// The photo and its changed copies, with the hand the single-precision detector finds
/// in each (its joints in pixels).
struct Look {
    PixelBuffer picture;
    std::vector<Point> joints;
};

std::vector<Look> looksOf(NeuralHandPoseDetector& detector, const std::string& path) {
    const auto photo = decodeImageToBGRA(path);
    if (!photo) throw std::runtime_error("cannot read " + path);
    const std::vector<PixelBuffer> pictures = {
        *photo, mirrored(*photo), recoloured(*photo, [](int v) { return v * 0.6; }),
        recoloured(*photo, [](int v) { return v * 1.3; }),
        recoloured(*photo, [](int v) { return 128 + (v - 128) * 0.6; })};
    std::vector<Look> looks;
    for (const auto& picture : pictures) {
        auto sequence = detector.makeSequence();
        const auto hands = detector.detect(picture, 1, *sequence);
        if (hands.empty()) throw std::runtime_error("no hand in " + path + " (or a changed copy of it)");
        Look look{picture, {}};
        for (const auto& point : hands[0].points) {
            look.joints.push_back({point->x * picture.width, (1.0 - point->y) * picture.height});
        }
        looks.push_back(std::move(look));
    }
    return looks;
}

/// Landmark crops around each hand, turned, scaled and shifted.
int calibrateLandmarks(nn::GraphRunner& runner, const std::vector<Look>& looks, nn::ActivationRanges& ranges) {
    constexpr int kSize = handregion::kLandmarkInputSize;
    int inputs = 0;
    for (const auto& look : looks) {
        const auto region = handregion::handRegionFromLandmarks(look.joints);
        for (double turn : {-20.0, 0.0, 20.0}) {
            for (double scale : {0.85, 1.0, 1.2}) {
                for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {0.08, 0.0}, {-0.08, 0.0}, {0.0, 0.08}, {0.0, -0.08}}) {
                    handregion::RotatedRect crop = region;
                    crop.rotation += turn * std::numbers::pi / 180;
                    crop.width *= scale;
                    crop.height *= scale;
                    crop.center.x += dx * region.width;
                    crop.center.y += dy * region.height;
                    nn::sampleRgb(look.picture, crop.cropTransform(kSize), kSize, kSize, nn::BorderMode::replicate,
                                  runner.input(0).data());
                    runner.run();
                    ranges.widen(runner);
                    ++inputs;
                }
            }
        }
    }
    return inputs;
}

/// The values each computed tensor took, counted in bins over its calibrated range.
class Histograms {
public:
    static constexpr int kBins = 4096;

    void add(const nn::GraphRunner& runner, const nn::ActivationRanges& ranges) {
        const nn::Graph& graph = runner.graph();
        for (const auto& operation : graph.operations) {
            const auto& name = graph.tensors[static_cast<std::size_t>(operation.outputs[0])].name;
            const auto found = ranges.ranges.find(name);
            if (found == ranges.ranges.end()) continue;
            const auto [low, width] = binning(found->second);
            auto& counts = counts_[name];
            counts.resize(kBins);
            for (float value : runner.value(operation.outputs[0])) {
                const auto bin = std::lround((value - low) / width);
                counts[static_cast<std::size_t>(std::clamp(bin, 0L, static_cast<long>(kBins - 1)))] += 1;
            }
        }
    }

    /// Narrows each range (but those in `kept`) to the one whose 256 bytes stand for the
    /// counted values with the least squared error, values beyond it counting as its ends:
    /// a few extreme values no longer coarsen the bytes of all the others.
    void narrow(nn::ActivationRanges& ranges, const std::set<std::string>& kept) const {
        for (auto& [name, range] : ranges.ranges) {
            const auto found = counts_.find(name);
            if (found == counts_.end() || kept.contains(name)) continue;
            const auto& h = found->second;
            const auto [low, width] = binning(range);
            // Sums of count, bin · count and bin² · count up to each bin.
            std::vector<double> n(kBins + 1), first(kBins + 1), second(kBins + 1);
            for (int k = 0; k < kBins; ++k) {
                n[k + 1] = n[k] + h[k];
                first[k + 1] = first[k] + k * h[k];
                second[k + 1] = second[k] + static_cast<double>(k) * k * h[k];
            }
            // Squared distance (in bins) of the values in bins [from, to) from bin `edge`.
            auto spread = [&](int from, int to, double edge) {
                return (second[to] - second[from]) - 2 * edge * (first[to] - first[from]) + edge * edge * (n[to] - n[from]);
            };
            const int zero = static_cast<int>(std::lround(-low / width));
            double best = std::numeric_limits<double>::infinity();
            int bestLow = 0, bestHigh = kBins - 1;
            for (int a = 0; a <= zero; a += kSearchStep) {
                for (int b = kBins - 1; b >= zero; b -= kSearchStep) {
                    const double step = (b - a) / 255.0;
                    const double error = n[kBins] * step * step / 12 + spread(0, a, a) + spread(b + 1, kBins, b);
                    if (error < best) {
                        best = error;
                        bestLow = a;
                        bestHigh = b;
                    }
                }
            }
            range.minimum = std::max(range.minimum, static_cast<float>(low + bestLow * width));
            range.maximum = std::min(range.maximum, static_cast<float>(low + bestHigh * width));
        }
    }

private:
    static constexpr int kSearchStep = 8;

    /// The first bin's value and the width of a bin over [min(range, 0), max(range, 0)].
    static std::pair<double, double> binning(const nn::ValueRange& range) {
        const double low = std::min(range.minimum, 0.0f);
        const double high = std::max(range.maximum, 0.0f);
        return {low, std::max(high - low, 1e-12) / (kBins - 1)};
    }

    std::map<std::string, std::vector<double>> counts_;
};

/// The tensors the graph hands out as they are: its outputs and what reaches them only
/// through reshapes and concatenations.
std::set<std::string> handedOut(const nn::Graph& graph) {
    std::vector<bool> out(graph.tensors.size(), false);
    for (int index : graph.outputs) out[static_cast<std::size_t>(index)] = true;
    for (auto operation = graph.operations.rbegin(); operation != graph.operations.rend(); ++operation) {
        const bool passes = operation->kind == nn::OperationKind::reshape ||
                            operation->kind == nn::OperationKind::concatenation;
        if (!passes || !out[static_cast<std::size_t>(operation->outputs[0])]) continue;
        for (int input : operation->inputs) {
            if (input >= 0) out[static_cast<std::size_t>(input)] = true;
        }
    }
    std::set<std::string> names;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i]) names.insert(graph.tensors[i].name);
    }
    return names;
}

/// The palm detector on each look, on it smaller in its frame, and on pictures without
/// hands; `observe` after each run.
template <typename Observe>
int calibratePalms(nn::GraphRunner& runner, const std::vector<Look>& looks, Observe observe) {
    int inputs = 0;
    auto run = [&](const PixelBuffer& frame) {
        constexpr int kSize = handregion::kPalmInputSize;
        nn::sampleRgb(frame, handregion::palmLetterbox(frame.width, frame.height).inputTransform(), kSize, kSize,
                      nn::BorderMode::zero, runner.input(0).data());
        runner.run();
        observe();
        ++inputs;
    };
    for (const auto& look : looks) {
        const PixelBuffer& picture = look.picture;
        run(picture);
        const int right = picture.width - picture.width / 2;
        const int bottom = picture.height - picture.height / 2;
        for (const auto& [x, y] : {std::pair{right / 2, bottom / 2}, {0, 0}, {right, 0}, {0, bottom}, {right, bottom}}) {
            run(shrunk(picture, x, y));
        }
        // A wall: the rows above the hand.
        double top = picture.height;
        for (const auto& joint : look.joints) top = std::min(top, joint.y);
        const int wallRows = static_cast<int>(top) - picture.height / 10;
        if (wallRows >= picture.height / 8) run(PixelBuffer{picture.width, wallRows, picture.bytesPerRow, picture.pixels});
    }
    for (const auto& [b, g, r] : {std::array<std::uint8_t, 3>{0, 0, 0}, {255, 255, 255}, {200, 210, 220}, {90, 90, 90},
                                  {120, 150, 200}}) {
        run(PixelBuffer::filled(640, 480, b, g, r));
    }
    for (unsigned seed : {11u, 12u}) run(noise(320, 240, seed));
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return usage();
    const std::string stage = argv[1];
    const std::string variantName = argv[2];
    if ((stage != "palm" && stage != "landmark") || (variantName != "lite" && variantName != "full")) return usage();
    const auto variant = variantName == "lite" ? HandModelVariant::lite : HandModelVariant::full;
    const std::filesystem::path output = argv[3];
    const bool palm = stage == "palm";
    const auto modelPath =
        defaultModelDirectory() / handModelFileName(palm ? "palm_detection" : "hand_landmark", variant);
    try {
        NeuralHandPoseDetector detector(defaultModelDirectory(), palm ? variant : HandModelVariant::full,
                                        palm ? HandModelVariant::full : variant, HandModelPrecision::float32);
        nn::GraphRunner runner(nn::loadTfliteModel(modelPath), nn::GraphRunner::KeptValues::all);
        nn::ActivationRanges ranges;
        ranges.modelSha256 = bundle_signature::sha256OfFile(modelPath).value_or("");
        std::vector<Look> looks;
        for (int i = 4; i < argc; ++i) {
            auto more = looksOf(detector, argv[i]);
            std::move(more.begin(), more.end(), std::back_inserter(looks));
        }
        int inputs = 0;
        if (palm) {
            // The palm detector's ranges are narrowed (but for its outputs): its activations have
            // long tails, and its boxes come out closer to the single-precision ones.
            inputs = calibratePalms(runner, looks, [&] { ranges.widen(runner); });
            Histograms histograms;
            calibratePalms(runner, looks, [&] { histograms.add(runner, ranges); });
            histograms.narrow(ranges, handedOut(runner.graph()));
        } else {
            inputs = calibrateLandmarks(runner, looks, ranges);
        }
        nn::writeActivationRanges(output, ranges);
        std::cout << "vanto-calibrate: " << ranges.ranges.size() << " ranges from " << inputs << " inputs written to "
                  << output.string() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "vanto-calibrate: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
