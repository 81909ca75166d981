#include "Vision/NeuralHandPoseDetector.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Vision/Runtime/GraphRunner.h"
#include "Vision/Runtime/ImageSampling.h"

namespace vanto {
namespace {

using handregion::kLandmarkInputSize;
using handregion::kPalmInputSize;
using handregion::Palm;
using handregion::RotatedRect;

/// Two followed hands whose regions overlap this much are one hand.
constexpr double kSameHandOverlap = 0.5;

std::string modelFile(const char* stage, HandModelVariant variant) {
    return std::string(stage) + (variant == HandModelVariant::lite ? "_lite.tflite" : "_full.tflite");
}

double elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

/// Overlap of the axis-aligned bounds of two regions.
double regionOverlap(const RotatedRect& a, const RotatedRect& b) {
    auto bounds = [](const RotatedRect& r) {
        const double half = std::max(r.width, r.height) / 2;
        return Rect{r.center.x - half, r.center.y - half, 2 * half, 2 * half};
    };
    const Rect ra = bounds(a);
    const Rect rb = bounds(b);
    const double w = std::min(ra.maxX(), rb.maxX()) - std::max(ra.minX(), rb.minX());
    const double h = std::min(ra.maxY(), rb.maxY()) - std::max(ra.minY(), rb.minY());
    if (w <= 0 || h <= 0) return 0;
    const double intersection = w * h;
    return intersection / (ra.width * ra.height + rb.width * rb.height - intersection);
}

class NeuralSequence final : public HandPoseSequence {
public:
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<RotatedRect> followed;
};

void checkShape(const nn::GraphRunner& runner, const std::vector<std::vector<int>>& inputs,
                const std::vector<std::size_t>& outputSizes, const std::string& name) {
    bool matches = runner.inputCount() == inputs.size() && runner.outputCount() == outputSizes.size();
    for (std::size_t i = 0; matches && i < inputs.size(); ++i) matches = runner.inputShape(i) == inputs[i];
    for (std::size_t i = 0; matches && i < outputSizes.size(); ++i) {
        matches = runner.output(i).size() == outputSizes[i];
    }
    if (!matches) throw HandPoseDetectorError("the model " + name + " does not have the expected inputs and outputs");
}

}  // namespace

struct NeuralHandPoseDetector::HandLandmarks {
    std::array<Point, kHandJointCount> points;  // frame pixels
    double presence = 0;
    double handedness = 0;  // the model's "right hand" score for a mirrored picture
};

NeuralHandPoseDetector::NeuralHandPoseDetector(std::filesystem::path modelDirectory, HandModelVariant palmModel,
                                               HandModelVariant landmarkModel)
    : modelDirectory_(std::move(modelDirectory)), palmModel_(palmModel), landmarkModel_(landmarkModel) {}

NeuralHandPoseDetector::~NeuralHandPoseDetector() = default;

void NeuralHandPoseDetector::prepare() {
    std::lock_guard guard(lock_);
    prepareLocked();
}

void NeuralHandPoseDetector::prepareLocked() {
    if (palmRunner_ && landmarkRunner_) return;
    // A model that failed once fails the same way: do not read the disk again every frame.
    if (loadError_) throw HandPoseDetectorError(*loadError_);
    try {
        const std::string palmName = modelFile("palm_detection", palmModel_);
        const std::string landmarkName = modelFile("hand_landmark", landmarkModel_);
        auto palm = std::make_unique<nn::GraphRunner>(nn::loadTfliteModel(modelDirectory_ / palmName));
        checkShape(*palm, {{1, kPalmInputSize, kPalmInputSize, 3}},
                   {handregion::kPalmAnchorCount * handregion::kPalmValuesPerAnchor, handregion::kPalmAnchorCount},
                   palmName);
        auto landmark = std::make_unique<nn::GraphRunner>(nn::loadTfliteModel(modelDirectory_ / landmarkName));
        checkShape(*landmark, {{1, kLandmarkInputSize, kLandmarkInputSize, 3}}, {63, 1, 1, 63}, landmarkName);
        // Warm-up: the first run sets up caches and packs weights.
        palm->run();
        landmark->run();
        palmRunner_ = std::move(palm);
        landmarkRunner_ = std::move(landmark);
    } catch (const nn::ModelError& error) {
        loadError_ = std::string("hand models unusable: ") + error.what();
        throw HandPoseDetectorError(*loadError_);
    }
}

std::shared_ptr<HandPoseSequence> NeuralHandPoseDetector::makeSequence() { return std::make_shared<NeuralSequence>(); }

HandDetectionTimings NeuralHandPoseDetector::lastTimings() const {
    std::lock_guard guard(lock_);
    return timings_;
}

std::vector<Palm> NeuralHandPoseDetector::runPalmDetection(const PixelBuffer& frame) {
    // Letterbox: the whole frame, centred, scaled to fit the square input.
    const double scale = static_cast<double>(kPalmInputSize) / std::max(frame.width, frame.height);
    const double padX = (kPalmInputSize - frame.width * scale) / 2;
    const double padY = (kPalmInputSize - frame.height * scale) / 2;
    nn::AffineTransform transform;
    transform.a = transform.d = 1 / scale;
    transform.tx = -padX / scale;
    transform.ty = -padY / scale;
    nn::sampleRgb(frame, transform, kPalmInputSize, kPalmInputSize, nn::BorderMode::zero,
                  palmRunner_->input(0).data());
    palmRunner_->run();
    auto palms = handregion::weightedNonMaximumSuppression(
        handregion::decodePalms(palmRunner_->output(0), palmRunner_->output(1)));
    for (auto& palm : palms) {
        palm.box = Rect{(palm.box.x - padX) / scale, (palm.box.y - padY) / scale, palm.box.width / scale,
                        palm.box.height / scale};
        for (auto& point : palm.keypoints) point = {(point.x - padX) / scale, (point.y - padY) / scale};
    }
    return palms;
}

std::optional<NeuralHandPoseDetector::HandLandmarks> NeuralHandPoseDetector::runLandmarks(const PixelBuffer& frame,
                                                                                          const RotatedRect& region) {
    if (!(region.width > 1 && region.height > 1)) return std::nullopt;
    const double c = std::cos(region.rotation);
    const double s = std::sin(region.rotation);
    const double stepX = region.width / kLandmarkInputSize;
    const double stepY = region.height / kLandmarkInputSize;
    nn::AffineTransform transform;
    transform.a = c * stepX;
    transform.b = -s * stepY;
    transform.c = s * stepX;
    transform.d = c * stepY;
    transform.tx = region.center.x - 0.5 * c * region.width + 0.5 * s * region.height;
    transform.ty = region.center.y - 0.5 * s * region.width - 0.5 * c * region.height;
    nn::sampleRgb(frame, transform, kLandmarkInputSize, kLandmarkInputSize, nn::BorderMode::replicate,
                  landmarkRunner_->input(0).data());
    landmarkRunner_->run();
    HandLandmarks landmarks;
    const auto coordinates = landmarkRunner_->output(0);
    landmarks.presence = landmarkRunner_->output(1)[0];
    landmarks.handedness = landmarkRunner_->output(2)[0];
    for (std::size_t i = 0; i < kHandJointCount; ++i) {
        landmarks.points[i] = region.toFrame(coordinates[3 * i] / kLandmarkInputSize,
                                             coordinates[3 * i + 1] / kLandmarkInputSize);
        if (!std::isfinite(landmarks.points[i].x) || !std::isfinite(landmarks.points[i].y)) return std::nullopt;
    }
    if (!std::isfinite(landmarks.presence)) return std::nullopt;
    return landmarks;
}

std::vector<HandObservation> NeuralHandPoseDetector::detect(const PixelBuffer& frame, int maximumHandCount,
                                                            HandPoseSequence& sequence) {
    if (!frame.isValid()) throw HandPoseDetectorError("the frame has no valid pixels");
    auto* state = dynamic_cast<NeuralSequence*>(&sequence);
    if (!state) throw HandPoseDetectorError("a series from another detector");
    std::lock_guard guard(lock_);
    prepareLocked();
    timings_ = {};
    if (maximumHandCount <= 0) {
        state->followed.clear();
        return {};
    }
    if (state->frameWidth != frame.width || state->frameHeight != frame.height) {
        state->followed.clear();
        state->frameWidth = frame.width;
        state->frameHeight = frame.height;
    }

    std::vector<HandLandmarks> hands;
    std::vector<RotatedRect> regions;
    auto start = std::chrono::steady_clock::now();
    for (const auto& region : state->followed) {
        auto landmarks = runLandmarks(frame, region);
        if (landmarks && landmarks->presence >= kPresenceThreshold) {
            hands.push_back(*landmarks);
            regions.push_back(region);
        }
    }
    timings_.landmarkMs = elapsedMs(start);

    if (static_cast<int>(hands.size()) < maximumHandCount) {
        start = std::chrono::steady_clock::now();
        const auto palms = runPalmDetection(frame);
        timings_.palmMs = elapsedMs(start);
        timings_.ranPalmDetection = true;
        start = std::chrono::steady_clock::now();
        for (const auto& palm : palms) {
            if (static_cast<int>(hands.size()) >= maximumHandCount) break;
            const RotatedRect region = handregion::handRegionFromPalm(palm);
            const bool known = std::any_of(regions.begin(), regions.end(), [&](const RotatedRect& other) {
                return regionOverlap(region, other) > kSameHandOverlap;
            });
            if (known) continue;
            auto landmarks = runLandmarks(frame, region);
            if (landmarks && landmarks->presence >= kPresenceThreshold) {
                hands.push_back(*landmarks);
                regions.push_back(region);
            }
        }
        timings_.landmarkMs += elapsedMs(start);
    }

    // The next frame follows each hand from its joints.
    state->followed.clear();
    std::vector<std::size_t> order(hands.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return hands[a].presence > hands[b].presence; });
    std::vector<HandObservation> observations;
    for (std::size_t index : order) {
        const auto& hand = hands[index];
        const RotatedRect next = handregion::handRegionFromLandmarks(hand.points);
        // Two crops that drifted onto the same hand: keep the surer one.
        const bool duplicate = std::any_of(state->followed.begin(), state->followed.end(), [&](const RotatedRect& other) {
            return regionOverlap(next, other) > kSameHandOverlap;
        });
        if (duplicate) continue;
        state->followed.push_back(next);
        HandObservation observation;
        const auto confidence = static_cast<float>(hand.presence);
        for (std::size_t i = 0; i < kHandJointCount; ++i) {
            const double x = hand.points[i].x / frame.width;
            const double y = 1.0 - hand.points[i].y / frame.height;  // origin at the bottom
            const bool inside = x >= 0 && x <= 1 && y >= 0 && y <= 1;
            observation.points[i] = DetectedHandPoint{x, y, inside ? confidence : 0.0f};
        }
        // The model names hands as seen in a mirrored picture; our frames are not mirrored.
        observation.chirality = hand.handedness > 0.5 ? -1 : 1;
        observations.push_back(observation);
    }
    return observations;
}

std::shared_ptr<HandPoseDetector> makeNeuralHandPoseDetector(std::filesystem::path modelDirectory) {
    return std::make_shared<NeuralHandPoseDetector>(std::move(modelDirectory));
}

}  // namespace vanto
