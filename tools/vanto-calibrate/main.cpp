// vanto-calibrate: the value ranges of the landmark model's tensors on hand photos,
// for running it in 8 bits.
//
//   vanto-calibrate lite|full OUTPUT.ranges.json PHOTO...
//
// Each photo (one hand in it) is also used mirrored, darker, brighter and with less
// contrast. The single-precision detector finds the hand in each; the model then runs
// on crops around it turned, scaled and shifted the way following a moving hand turns,
// scales and shifts them, and every computed tensor's smallest and largest value is
// kept. Models come from VANTO_MODEL_DIR, else the build's share/vanto/models.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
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
    std::cerr << "usage: vanto-calibrate lite|full OUTPUT.ranges.json PHOTO...\n";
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string variantName = argv[1];
    if (variantName != "lite" && variantName != "full") return usage();
    const auto variant = variantName == "lite" ? HandModelVariant::lite : HandModelVariant::full;
    const std::filesystem::path output = argv[2];
    const auto modelPath = defaultModelDirectory() / handModelFileName("hand_landmark", variant);
    try {
        NeuralHandPoseDetector detector(defaultModelDirectory(), HandModelVariant::full, variant,
                                        HandModelPrecision::float32);
        nn::GraphRunner runner(nn::loadTfliteModel(modelPath), nn::GraphRunner::KeptValues::all);
        nn::ActivationRanges ranges;
        ranges.modelSha256 = bundle_signature::sha256OfFile(modelPath).value_or("");
        constexpr int kSize = handregion::kLandmarkInputSize;
        int crops = 0;
        for (int i = 3; i < argc; ++i) {
            const auto photo = decodeImageToBGRA(argv[i]);
            if (!photo) {
                std::cerr << "vanto-calibrate: cannot read " << argv[i] << "\n";
                return 1;
            }
            const std::vector<PixelBuffer> looks = {
                *photo, mirrored(*photo), recoloured(*photo, [](int v) { return v * 0.6; }),
                recoloured(*photo, [](int v) { return v * 1.3; }),
                recoloured(*photo, [](int v) { return 128 + (v - 128) * 0.6; })};
            for (const auto& look : looks) {
                auto sequence = detector.makeSequence();
                const auto hands = detector.detect(look, 1, *sequence);
                if (hands.empty()) {
                    std::cerr << "vanto-calibrate: no hand in " << argv[i] << " (or a changed copy of it)\n";
                    return 1;
                }
                std::vector<Point> joints;
                for (const auto& point : hands[0].points) {
                    joints.push_back({point->x * look.width, (1.0 - point->y) * look.height});
                }
                const auto region = handregion::handRegionFromLandmarks(joints);
                for (double turn : {-20.0, 0.0, 20.0}) {
                    for (double scale : {0.85, 1.0, 1.2}) {
                        for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {0.08, 0.0}, {-0.08, 0.0}, {0.0, 0.08},
                                                     {0.0, -0.08}}) {
                            handregion::RotatedRect crop = region;
                            crop.rotation += turn * std::numbers::pi / 180;
                            crop.width *= scale;
                            crop.height *= scale;
                            crop.center.x += dx * region.width;
                            crop.center.y += dy * region.height;
                            nn::sampleRgb(look, crop.cropTransform(kSize), kSize, kSize, nn::BorderMode::replicate,
                                          runner.input(0).data());
                            runner.run();
                            ranges.widen(runner);
                            ++crops;
                        }
                    }
                }
            }
        }
        nn::writeActivationRanges(output, ranges);
        std::cout << "vanto-calibrate: " << ranges.ranges.size() << " ranges from " << crops << " crops written to "
                  << output.string() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "vanto-calibrate: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
