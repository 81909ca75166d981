/*
 * A two-stage CPU hand detector. A palm detector scans a letterboxed copy of the frame, and a
 * landmark model reads 21 joints from a rotated crop around each hand. A NeuralSequence keeps the
 * regions followed from the previous frame, so frames with hands are first tracked from those
 * crops, and palmsearch decides whether the palm stage runs. Models load lazily in 8 bits or
 * single precision, and a load failure is remembered. Model runs and timings are guarded by lock_,
 * so one detector serves one frame at a time.
 */
#include "Vision/NeuralHandPoseDetector.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "Utilities/DebugLog.h"
#include "Utilities/Update/BundleSignature.h"
#include "Vision/PalmSearchGate.h"
#include "Vision/Runtime/GraphRunner.h"
#include "Vision/Runtime/ImageSampling.h"
#include "Vision/Runtime/Int8GraphRunner.h"

namespace vanto {
namespace {

using handregion::kLandmarkInputSize;
using handregion::kPalmInputSize;
using handregion::Palm;
using handregion::RotatedRect;

/// Two followed hands whose regions overlap this much are one hand.
constexpr double kSameHandOverlap = 0.5;

double elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

/// Overlap of the axis-aligned bounds of two regions.
double regionOverlap(const RotatedRect& a, const RotatedRect& b) {
    // The bound is a square on the longer side around the centre, and it ignores the rotation.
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
    // Example: two squares of side 100, 50 pixels apart in x, overlap 5000 / 15000 = 1/3, which is
    // below kSameHandOverlap, so they count as two hands.
    return intersection / (ra.width * ra.height + rb.width * rb.height - intersection);
}

// Per-series state. The frame size detects a change of resolution, and `followed` holds the
// regions, in frame pixels, that the next frame is tracked from.
class NeuralSequence final : public HandPoseSequence {
public:
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<RotatedRect> followed;
    /// The last palm search: the picture it looked at, whether it found no palm, and when.
    struct PalmSearch {
        palmsearch::Thumbnail thumbnail;
        bool foundNothing = false;
        std::chrono::steady_clock::time_point time;
        std::uint64_t frame = 0;  ///< of `frames`
    };
    /// Frames handed in so far.
    std::uint64_t frames = 0;
    /// The last frame (of `frames`) that held a hand.
    std::optional<std::uint64_t> lastHandFrame;
    std::optional<PalmSearch> lastPalmSearch;
};

// GraphRunner is checked input by input. Int8GraphRunner must have exactly one input of the
// expected shape. Outputs are compared by element count only, and a mismatch throws.
template <typename Runner>
void checkShape(const Runner& runner, const std::vector<std::vector<int>>& inputs,
                const std::vector<std::size_t>& outputSizes, const std::string& name) {
    bool matches = outputSizes.size() == runner.outputCount();
    if constexpr (std::is_same_v<Runner, nn::GraphRunner>) {
        matches = matches && runner.inputCount() == inputs.size();
        for (std::size_t i = 0; matches && i < inputs.size(); ++i) matches = runner.inputShape(i) == inputs[i];
    } else {
        matches = matches && inputs.size() == 1 && runner.inputShape() == inputs[0];
    }
    for (std::size_t i = 0; matches && i < outputSizes.size(); ++i) {
        matches = runner.output(i).size() == outputSizes[i];
    }
    if (!matches) throw HandPoseDetectorError("the model " + name + " does not have the expected inputs and outputs");
}

/// One network, loaded and run once (the first run sets up caches and packs weights).
struct LoadedModel {
    // After loadModel returns, exactly one of the two runners is set.
    std::unique_ptr<nn::GraphRunner> single;
    std::unique_ptr<nn::Int8GraphRunner> eightBit;
    std::string note;  ///< why 8 bits were asked for and not given
};

/// The model in 8 bits when asked for and its calibration belongs to it, else in single
/// precision (which is as accurate, only slower). Throws ModelError when the model
/// itself is unusable.
LoadedModel loadModel(const std::filesystem::path& path, const std::string& what, HandModelPrecision precision,
                      const std::vector<std::vector<int>>& inputs, const std::vector<std::size_t>& outputs) {
    // A model file that cannot be read throws before the 8-bit attempt. Any failure inside the
    // 8-bit attempt (missing ranges, a hash mismatch, a wrong shape or a failing first run) is
    // caught and noted, and the model falls back to single precision. Failures in the
    // single-precision path propagate.
    const std::string name = path.filename().string();
    nn::Graph graph = nn::loadTfliteModel(path);
    LoadedModel model;
    if (precision == HandModelPrecision::int8) {
        try {
            const auto rangesPath = nn::activationRangesFile(path);
            const auto ranges = nn::readActivationRanges(rangesPath);
            if (ranges.modelSha256 != bundle_signature::sha256OfFile(path).value_or("")) {
                throw nn::ModelError(rangesPath.filename().string() + " was calibrated on another model");
            }
            auto runner = std::make_unique<nn::Int8GraphRunner>(graph, ranges, nn::int8::bestKernels());
            checkShape(*runner, inputs, outputs, name);
            // The warm-up run happens inside the try, so a model that fails on its first 8-bit run
            // still falls back.
            runner->run();
            model.eightBit = std::move(runner);
            return model;
        } catch (const std::exception& error) {
            model.note = "8-bit " + what + " unavailable: " + error.what();
            DebugLog::log([&] { return "Hand detector: " + model.note + "; running it in single precision"; });
        }
    }
    auto runner = std::make_unique<nn::GraphRunner>(std::move(graph));
    checkShape(*runner, inputs, outputs, name);
    runner->run();
    model.single = std::move(runner);
    return model;
}

}  // namespace

struct NeuralHandPoseDetector::HandLandmarks {
    std::array<Point, kHandJointCount> points;  // frame pixels
    double presence = 0;
    double handedness = 0;  // the model's "right hand" score for a mirrored picture
};

// For example, ("palm_detection", lite) gives "palm_detection_lite.tflite"; every other variant
// gives the _full suffix.
std::string handModelFileName(std::string_view stage, HandModelVariant variant) {
    return std::string(stage) + (variant == HandModelVariant::lite ? "_lite.tflite" : "_full.tflite");
}

std::string_view toString(HandModelPrecision precision) {
    return precision == HandModelPrecision::int8 ? "int8" : "fp32";
}

// Exact, case-sensitive match; any other text gives none.
std::optional<HandModelPrecision> handModelPrecisionFromString(std::string_view text) {
    if (text == "int8") return HandModelPrecision::int8;
    if (text == "fp32") return HandModelPrecision::float32;
    return std::nullopt;
}

// A recognised VANTO_HAND_PRECISION value wins, and an unrecognised one is ignored. Otherwise int8
// is chosen only when fast 8-bit kernels are available.
HandModelPrecision defaultHandModelPrecision() {
    if (const char* chosen = std::getenv("VANTO_HAND_PRECISION"); chosen && *chosen) {
        if (const auto precision = handModelPrecisionFromString(chosen)) return *precision;
    }
    return nn::int8::fastKernels() ? HandModelPrecision::int8 : HandModelPrecision::float32;
}

// Loads nothing; the models load on the first prepare() or detect().
NeuralHandPoseDetector::NeuralHandPoseDetector(std::filesystem::path modelDirectory, HandModelVariant palmModel,
                                               HandModelVariant landmarkModel, HandModelPrecision precision)
    : modelDirectory_(std::move(modelDirectory)),
      palmModel_(palmModel),
      landmarkModel_(landmarkModel),
      requestedPrecision_(precision) {}

NeuralHandPoseDetector::~NeuralHandPoseDetector() = default;

void NeuralHandPoseDetector::prepare() {
    std::lock_guard guard(lock_);
    prepareLocked();
}

// The caller holds lock_. The runners are assigned only after both models have loaded, so a
// failure part way through leaves none of them set.
void NeuralHandPoseDetector::prepareLocked() {
    if ((palmRunner_ || palmInt8Runner_) && (landmarkRunner_ || landmarkInt8Runner_)) return;
    // A model that failed once fails the same way: do not read the disk again every frame.
    if (loadError_) throw HandPoseDetectorError(*loadError_);
    try {
        auto palm = loadModel(modelDirectory_ / handModelFileName("palm_detection", palmModel_), "palm detector",
                              requestedPrecision_, {{1, kPalmInputSize, kPalmInputSize, 3}},
                              {handregion::kPalmAnchorCount * handregion::kPalmValuesPerAnchor,
                               handregion::kPalmAnchorCount});
        auto landmark = loadModel(modelDirectory_ / handModelFileName("hand_landmark", landmarkModel_),
                                  "landmark model", requestedPrecision_,
                                  {{1, kLandmarkInputSize, kLandmarkInputSize, 3}}, {63, 1, 1, 63});
        // Joins both notes with "; " only when both are nonempty.
        precisionNote_ = palm.note;
        if (!precisionNote_.empty() && !landmark.note.empty()) precisionNote_ += "; ";
        precisionNote_ += landmark.note;
        palmRunner_ = std::move(palm.single);
        palmInt8Runner_ = std::move(palm.eightBit);
        landmarkRunner_ = std::move(landmark.single);
        landmarkInt8Runner_ = std::move(landmark.eightBit);
    } catch (const std::exception& error) {
        // Unreadable, or read but of the wrong shape (the two models swapped): unusable either way.
        loadError_ = std::string("hand models unusable: ") + error.what();
        // Every later call throws this same cached message without touching the disk.
        throw HandPoseDetectorError(*loadError_);
    }
}

// detect accepts only series made here and rejects any other kind.
std::shared_ptr<HandPoseSequence> NeuralHandPoseDetector::makeSequence() { return std::make_shared<NeuralSequence>(); }

HandModelPrecision NeuralHandPoseDetector::palmPrecision() const {
    std::lock_guard guard(lock_);
    // Reports what actually loaded, so before loading, or after an 8-bit fallback, the answer is
    // float32.
    return palmInt8Runner_ ? HandModelPrecision::int8 : HandModelPrecision::float32;
}

HandModelPrecision NeuralHandPoseDetector::landmarkPrecision() const {
    std::lock_guard guard(lock_);
    return landmarkInt8Runner_ ? HandModelPrecision::int8 : HandModelPrecision::float32;
}

std::string NeuralHandPoseDetector::precisionNote() const {
    std::lock_guard guard(lock_);
    return precisionNote_;
}

HandDetectionTimings NeuralHandPoseDetector::lastTimings() const {
    std::lock_guard guard(lock_);
    return timings_;
}

// Needs the models loaded and lock_ held. A zero border paints the letterbox padding black.
// Decoding and suppression work in input pixels; only the merged palms are mapped into the frame.
std::vector<Palm> NeuralHandPoseDetector::runPalmDetection(const PixelBuffer& frame) {
    const auto letterbox = handregion::palmLetterbox(frame.width, frame.height);
    const nn::AffineTransform transform = letterbox.inputTransform();
    std::vector<Palm> palms;
    if (palmInt8Runner_) {
        nn::sampleRgb(frame, transform, kPalmInputSize, kPalmInputSize, nn::BorderMode::zero,
                      palmInt8Runner_->input().data());
        palmInt8Runner_->run();
        palms = handregion::decodePalms(palmInt8Runner_->output(0), palmInt8Runner_->output(1));
    } else {
        nn::sampleRgb(frame, transform, kPalmInputSize, kPalmInputSize, nn::BorderMode::zero,
                      palmRunner_->input(0).data());
        palmRunner_->run();
        palms = handregion::decodePalms(palmRunner_->output(0), palmRunner_->output(1));
    }
    palms = handregion::weightedNonMaximumSuppression(std::move(palms));
    for (auto& palm : palms) {
        // The letterbox has no rotation, so the corner maps like a point and the sizes only divide
        // by the scale.
        const Point corner = letterbox.toFrame({palm.box.x, palm.box.y});
        palm.box = Rect{corner.x, corner.y, palm.box.width / letterbox.scale, palm.box.height / letterbox.scale};
        for (auto& point : palm.keypoints) point = letterbox.toFrame(point);
    }
    return palms;
}

std::optional<NeuralHandPoseDetector::HandLandmarks> NeuralHandPoseDetector::runLandmarks(const PixelBuffer& frame,
                                                                                          const RotatedRect& region) {
    // Regions at most one pixel wide or tall, or with NaN sides, are skipped.
    if (!(region.width > 1 && region.height > 1)) return std::nullopt;
    const nn::AffineTransform transform = region.cropTransform(kLandmarkInputSize);
    auto start = std::chrono::steady_clock::now();
    if (landmarkInt8Runner_) {
        // A replicate border fills the parts of a crop that leave the frame with edge pixels.
        nn::sampleRgb(frame, transform, kLandmarkInputSize, kLandmarkInputSize, nn::BorderMode::replicate,
                      landmarkInt8Runner_->input().data());
    } else {
        nn::sampleRgb(frame, transform, kLandmarkInputSize, kLandmarkInputSize, nn::BorderMode::replicate,
                      landmarkRunner_->input(0).data());
    }
    // The timings add up over all hands in the frame; detect resets them.
    timings_.landmarkCropMs += elapsedMs(start);
    start = std::chrono::steady_clock::now();
    if (landmarkInt8Runner_) {
        landmarkInt8Runner_->run();
    } else {
        landmarkRunner_->run();
    }
    timings_.landmarkNetworkMs += elapsedMs(start);
    auto output = [&](std::size_t index) {
        return landmarkInt8Runner_ ? landmarkInt8Runner_->output(index) : landmarkRunner_->output(index);
    };
    HandLandmarks landmarks;
    // Output 0 holds 21 × 3 values per joint. Only the first two of each triple are used: divided
    // by 224 they become [0, 1] of the region, and toFrame maps them into the frame.
    const auto coordinates = output(0);
    landmarks.presence = output(1)[0];
    landmarks.handedness = output(2)[0];
    for (std::size_t i = 0; i < kHandJointCount; ++i) {
        landmarks.points[i] = region.toFrame(coordinates[3 * i] / kLandmarkInputSize,
                                             coordinates[3 * i + 1] / kLandmarkInputSize);
        // A joint or presence that is not finite rejects the whole hand.
        if (!std::isfinite(landmarks.points[i].x) || !std::isfinite(landmarks.points[i].y)) return std::nullopt;
    }
    if (!std::isfinite(landmarks.presence)) return std::nullopt;
    return landmarks;
}

std::vector<HandObservation> NeuralHandPoseDetector::detect(const PixelBuffer& frame, int maximumHandCount,
                                                            HandPoseSequence& sequence) {
    // The frame is checked and the series type confirmed before the lock is taken.
    if (!frame.isValid()) throw HandPoseDetectorError("the frame has no valid pixels");
    auto* state = dynamic_cast<NeuralSequence*>(&sequence);
    if (!state) throw HandPoseDetectorError("a series from another detector");
    std::lock_guard guard(lock_);
    // Can throw the cached load error, so every frame fails while the models are unusable.
    prepareLocked();
    timings_ = {};
    ++state->frames;
    // A count of zero or less also drops the followed hands, so a later frame starts from a palm
    // search.
    if (maximumHandCount <= 0) {
        state->followed.clear();
        return {};
    }
    // Followed regions are in the old frame's pixels, so a change of size forgets them.
    if (state->frameWidth != frame.width || state->frameHeight != frame.height) {
        state->followed.clear();
        state->frameWidth = frame.width;
        state->frameHeight = frame.height;
    }

    std::vector<HandLandmarks> hands;
    std::vector<RotatedRect> regions;
    auto start = std::chrono::steady_clock::now();
    // Tracking runs first. Only regions whose hand stays present are kept, and they count against
    // maximumHandCount.
    for (const auto& region : state->followed) {
        auto landmarks = runLandmarks(frame, region);
        if (landmarks && landmarks->presence >= kPresenceThreshold) {
            hands.push_back(*landmarks);
            regions.push_back(region);
        }
    }
    timings_.landmarkMs = elapsedMs(start);

    // A still picture in which the last search found no palm holds no hand that came into
    // view since: the palm stage skips it (see PalmSearchGate.h).
    bool searchPalms = static_cast<int>(hands.size()) < maximumHandCount;
    std::optional<palmsearch::Thumbnail> thumbnail;
    if (searchPalms) {
        thumbnail = palmsearch::makeThumbnail(frame);
        const bool handJustLost = hands.size() < state->followed.size();
        std::optional<palmsearch::LastSearch> last;
        if (const auto& previous = state->lastPalmSearch) {
            // The frame gap is capped at 1000 so the cast to int cannot overflow.
            last = palmsearch::LastSearch{
                previous->thumbnail, previous->foundNothing,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - previous->time).count(),
                static_cast<int>(std::min<std::uint64_t>(state->frames - previous->frame, 1000))};
        }
        const bool handSeenRecently =
            state->lastHandFrame && state->frames - *state->lastHandFrame <= palmsearch::kRecentHandFrames;
        searchPalms = palmsearch::shouldSearch(last, *thumbnail, handJustLost, handSeenRecently);
    }
    if (searchPalms) {
        start = std::chrono::steady_clock::now();
        const auto palms = runPalmDetection(frame);
        timings_.palmMs = elapsedMs(start);
        timings_.ranPalmDetection = true;
        // The search is stamped with the time from before the palm run, and records whether it
        // found no palm.
        state->lastPalmSearch = NeuralSequence::PalmSearch{*thumbnail, palms.empty(), start, state->frames};
        start = std::chrono::steady_clock::now();
        for (const auto& palm : palms) {
            // Palms come strongest first, so the strongest ones fill the free slots.
            if (static_cast<int>(hands.size()) >= maximumHandCount) break;
            const RotatedRect region = handregion::handRegionFromPalm(palm);
            // A palm on a hand already tracked in this frame is skipped, so the landmark model
            // does not run on it twice.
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
    if (!hands.empty()) state->lastHandFrame = state->frames;
    std::vector<std::size_t> order(hands.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorted by descending presence, with stable ties, so the duplicate check below keeps the
    // surer hand.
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
            // Divided by the frame size, so points are in [0, 1]. A joint outside the frame gets
            // confidence 0 and the others get the hand's presence.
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
    // Only the model directory is passed; the variants and precision come from the constructor's
    // defaults.
    return std::make_shared<NeuralHandPoseDetector>(std::move(modelDirectory));
}

}  // namespace vanto
