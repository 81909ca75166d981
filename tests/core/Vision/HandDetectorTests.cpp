// The real hand models on real photos, and the model reader on broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <random>

#include "Vision/HandPoseService.h"
#include "Vision/HandRegion.h"
#include "Vision/ImageDecoding.h"
#include "Vision/NeuralHandPoseDetector.h"
#include "Vision/Runtime/ActivationRanges.h"
#include "Vision/Runtime/Graph.h"
#include "Vision/Runtime/GraphRunner.h"
#include "Vision/Runtime/Int8GraphRunner.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

const std::filesystem::path kModels = std::filesystem::path(VANTO_BINARY_DIR) / "share" / "vanto" / "models";
const std::filesystem::path kPhotos = std::filesystem::path(VANTO_CACHE_DIR) / "photos";

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

PixelBuffer photo(const std::string& name) {
    auto image = decodeImageToBGRA(kPhotos / (name + ".jpg"));
    EXPECT_TRUE(image) << name;
    return image.value_or(PixelBuffer::filled(4, 4, 0, 0, 0));
}

std::vector<HandObservation> detectOnce(HandPoseDetector& detector, const PixelBuffer& frame) {
    auto sequence = detector.makeSequence();
    return detector.detect(frame, 1, *sequence);
}

bool haveModelsAndPhotos() {
    return std::filesystem::exists(kModels / "hand_landmark_lite.tflite") &&
           std::filesystem::exists(kPhotos / "nocurl.jpg");
}

/// The photo tests, with both networks in each precision; one detector per
/// precision (models loaded once) for the whole test program.
class HandDetectorTest : public ::testing::TestWithParam<HandModelPrecision> {
protected:
    static void SetUpTestSuite() {
        if (!haveModelsAndPhotos()) return;
        for (HandModelPrecision precision : {HandModelPrecision::float32, HandModelPrecision::int8}) {
            auto detector = std::make_shared<NeuralHandPoseDetector>(kModels, HandModelVariant::full,
                                                                     HandModelVariant::lite, precision);
            detector->prepare();
            detectors_[static_cast<int>(precision)] = detector;
        }
    }
    static void TearDownTestSuite() { detectors_ = {}; }
    void SetUp() override {
        if (!haveModelsAndPhotos()) GTEST_SKIP() << "hand models or photos missing: run scripts/setup";
        detector_ = detectors_[static_cast<int>(GetParam())];
        ASSERT_EQ(detector_->palmPrecision(), GetParam()) << detector_->precisionNote();
        ASSERT_EQ(detector_->landmarkPrecision(), GetParam()) << detector_->precisionNote();
    }

    std::vector<HandObservation> detectOnce(const PixelBuffer& frame) const { return vanto::detectOnce(*detector_, frame); }

    std::shared_ptr<NeuralHandPoseDetector> detector_;
    static inline std::array<std::shared_ptr<NeuralHandPoseDetector>, 2> detectors_;
};

INSTANTIATE_TEST_SUITE_P(Precisions, HandDetectorTest,
                         ::testing::Values(HandModelPrecision::float32, HandModelPrecision::int8),
                         [](const auto& info) { return std::string(toString(info.param)); });

DetectedHandPoint at(const HandObservation& hand, HandJointName name) { return hand[name].value(); }

TEST_P(HandDetectorTest, PhotosYieldOneHandWithJointsWhereTheFingersAre) {
    for (const std::string name : {"nocurl", "halfcurl", "fullcurl"}) {
        SCOPED_TRACE(name);
        const auto hands = detectOnce(photo(name));
        ASSERT_EQ(hands.size(), 1u);
        const auto& hand = hands[0];
        for (const auto& point : hand.points) {
            ASSERT_TRUE(point);
            EXPECT_GT(point->confidence, 0.8f);
            EXPECT_TRUE(point->x > 0 && point->x < 1 && point->y > 0 && point->y < 1);
        }
        // A right hand in every photo. The model names hands as seen in a mirrored picture (it calls this
        // one left, and right once the photo is flipped); the detector reports the unmirrored truth.
        EXPECT_EQ(hand.chirality, 1);

        // In all three the wrist is near the bottom centre and the hand points up.
        const auto wrist = at(hand, HandJointName::wrist);
        EXPECT_NEAR(wrist.x, 0.47, 0.08);
        EXPECT_NEAR(wrist.y, 0.12, 0.08);
        EXPECT_GT(at(hand, HandJointName::middleMCP).y, wrist.y + 0.2);
        // The thumb tip sits right of the index base (x is not mirrored).
        EXPECT_GT(at(hand, HandJointName::thumbTip).x, at(hand, HandJointName::indexMCP).x + 0.1);
    }

    // Index finger straight up: tip at the top of the picture, above each of its joints.
    auto hands = detectOnce(photo("nocurl"));
    ASSERT_EQ(hands.size(), 1u);
    auto hand = hands[0];
    EXPECT_NEAR(at(hand, HandJointName::indexTip).x, 0.46, 0.05);
    EXPECT_NEAR(at(hand, HandJointName::indexTip).y, 0.81, 0.05);
    EXPECT_GT(at(hand, HandJointName::indexTip).y, at(hand, HandJointName::indexDIP).y);
    EXPECT_GT(at(hand, HandJointName::indexDIP).y, at(hand, HandJointName::indexPIP).y);
    EXPECT_GT(at(hand, HandJointName::indexPIP).y, at(hand, HandJointName::indexMCP).y);
    // Middle finger folded: its tip lies well below the index tip.
    EXPECT_LT(at(hand, HandJointName::middleTip).y, at(hand, HandJointName::indexTip).y - 0.3);

    // Half curl: the index bends to the right, its tip right of its middle joint.
    hands = detectOnce(photo("halfcurl"));
    ASSERT_EQ(hands.size(), 1u);
    hand = hands[0];
    EXPECT_GT(at(hand, HandJointName::indexTip).x, at(hand, HandJointName::indexPIP).x + 0.1);
    EXPECT_NEAR(at(hand, HandJointName::indexTip).y, 0.67, 0.06);

    // Full curl: the index tip folds back down below its middle joint.
    hands = detectOnce(photo("fullcurl"));
    ASSERT_EQ(hands.size(), 1u);
    hand = hands[0];
    EXPECT_LT(at(hand, HandJointName::indexTip).y, at(hand, HandJointName::indexPIP).y);
}

/// The photo turned a quarter clockwise: what pointed up now points right.
PixelBuffer turnedClockwise(const PixelBuffer& source) {
    const int width = source.height;
    const int height = source.width;
    auto data = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* from = source.row(source.height - 1 - x) + 4 * y;
            std::copy(from, from + 4, data->data() + (static_cast<std::size_t>(y) * width + x) * 4);
        }
    return PixelBuffer{width, height, static_cast<std::size_t>(width) * 4, data};
}

/// Two photos side by side.
PixelBuffer sideBySide(const PixelBuffer& left, const PixelBuffer& right) {
    const int width = left.width + right.width;
    auto data = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * left.height * 4);
    for (int y = 0; y < left.height; ++y) {
        std::uint8_t* row = data->data() + static_cast<std::size_t>(y) * width * 4;
        std::copy(left.row(y), left.row(y) + left.width * 4, row);
        std::copy(right.row(y), right.row(y) + right.width * 4, row + left.width * 4);
    }
    return PixelBuffer{width, left.height, static_cast<std::size_t>(width) * 4, data};
}

TEST_P(HandDetectorTest, TurnedHandIsFollowedAlongItsDirection) {
    const auto frame = turnedClockwise(photo("nocurl"));
    auto sequence = detector_->makeSequence();
    for (int i = 0; i < 2; ++i) {  // found, then followed from its joints
        const auto hands = detector_->detect(frame, 1, *sequence);
        ASSERT_EQ(hands.size(), 1u);
        const auto wrist = at(hands[0], HandJointName::wrist);
        const auto tip = at(hands[0], HandJointName::indexTip);
        EXPECT_NEAR(wrist.x, 0.13, 0.08);
        EXPECT_GT(tip.x, wrist.x + 0.5);
        EXPECT_NEAR(tip.y, 1 - 0.46, 0.06);
    }
}

TEST_P(HandDetectorTest, TwoHandsAreReportedUpToTheMaximum) {
    const auto frame = sideBySide(photo("fullcurl"), photo("fullcurl"));
    auto sequence = detector_->makeSequence();
    auto hands = detector_->detect(frame, 2, *sequence);
    ASSERT_EQ(hands.size(), 2u);
    const double firstX = at(hands[0], HandJointName::wrist).x;
    const double secondX = at(hands[1], HandJointName::wrist).x;
    EXPECT_TRUE((firstX < 0.5) != (secondX < 0.5)) << firstX << " " << secondX;
    // Both followed on the next frame, without the palm stage.
    EXPECT_EQ(detector_->detect(frame, 2, *sequence).size(), 2u);
    EXPECT_FALSE(detector_->lastTimings().ranPalmDetection);
    EXPECT_EQ(detectOnce(frame).size(), 1u);

    // One hand with room for two: the palm found again on later frames is the hand already followed.
    const auto single = photo("nocurl");
    auto other = detector_->makeSequence();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(detector_->detect(single, 2, *other).size(), 1u) << "frame " << i;
}

TEST_P(HandDetectorTest, PicturesWithoutHandsYieldNone) {
    EXPECT_TRUE(detectOnce(PixelBuffer::filled(640, 480, 200, 210, 220)).empty());
    // Noise, and the empty wall above the hand in one of the photos.
    std::mt19937 generator(7);
    auto noise = std::make_shared<std::vector<std::uint8_t>>(320 * 240 * 4);
    for (auto& byte : *noise) byte = static_cast<std::uint8_t>(generator());
    EXPECT_TRUE(detectOnce(PixelBuffer{320, 240, 320 * 4, noise}).empty());
    const auto full = photo("nocurl");
    const auto wall = PixelBuffer{full.width, 90, full.bytesPerRow, full.pixels};
    EXPECT_TRUE(detectOnce(wall).empty());
}

TEST_P(HandDetectorTest, FollowedHandSkipsPalmDetectionUntilTheSeriesIsReset) {
    const auto frame = photo("halfcurl");
    auto sequence = detector_->makeSequence();
    const auto first = detector_->detect(frame, 1, *sequence);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(detector_->lastTimings().ranPalmDetection);

    const auto followed = detector_->detect(frame, 1, *sequence);
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_FALSE(detector_->lastTimings().ranPalmDetection);
    for (std::size_t i = 0; i < kHandJointCount; ++i) {
        EXPECT_NEAR(followed[0].points[i]->x, first[0].points[i]->x, 0.05);
        EXPECT_NEAR(followed[0].points[i]->y, first[0].points[i]->y, 0.05);
    }

    // A blank frame loses the hand; the next frame searches for palms again.
    EXPECT_TRUE(detector_->detect(PixelBuffer::filled(frame.width, frame.height, 90, 90, 90), 1, *sequence).empty());
    ASSERT_EQ(detector_->detect(frame, 1, *sequence).size(), 1u);
    EXPECT_TRUE(detector_->lastTimings().ranPalmDetection);

    // Same frame, new series: the same answer, bit for bit.
    const auto again = detectOnce(frame);
    ASSERT_EQ(again.size(), 1u);
    for (std::size_t i = 0; i < kHandJointCount; ++i) {
        EXPECT_EQ(again[0].points[i]->x, first[0].points[i]->x);
        EXPECT_EQ(again[0].points[i]->y, first[0].points[i]->y);
        EXPECT_TRUE(std::isfinite(again[0].points[i]->x));
    }
}

/// `source` with fresh Gaussian sensor noise (σ 3 grey levels) on every channel of every pixel.
PixelBuffer withSensorNoise(const PixelBuffer& source, unsigned seed) {
    auto data = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(source.width) * source.height * 4);
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0, 3);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width * 4; ++x) {
            const double value = source.row(y)[x] + (x % 4 == 3 ? 0 : noise(generator));
            (*data)[static_cast<std::size_t>(y) * source.width * 4 + x] =
                static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
        }
    }
    return PixelBuffer{source.width, source.height, static_cast<std::size_t>(source.width) * 4, data};
}

TEST_P(HandDetectorTest, StillSceneSkipsThePalmStageUntilAHandComesIntoView) {
    // The photo's empty wall, repeated down the frame: the room before the hand comes in.
    const auto photoWithHand = photo("nocurl");
    const int wallRows = 90;
    auto wall = std::make_shared<std::vector<std::uint8_t>>(photoWithHand.bytesPerRow * photoWithHand.height);
    for (int y = 0; y < photoWithHand.height; ++y) {
        std::copy_n(photoWithHand.row(y % wallRows), photoWithHand.bytesPerRow,
                    wall->data() + static_cast<std::size_t>(y) * photoWithHand.bytesPerRow);
    }
    const PixelBuffer room{photoWithHand.width, photoWithHand.height, photoWithHand.bytesPerRow, wall};

    std::vector<PixelBuffer> stillFrames;
    for (unsigned seed = 1; seed < 5; ++seed) stillFrames.push_back(withSensorNoise(room, seed));

    auto sequence = detector_->makeSequence();
    const auto searchStart = std::chrono::steady_clock::now();
    EXPECT_TRUE(detector_->detect(stillFrames[0], 1, *sequence).empty());
    EXPECT_TRUE(detector_->lastTimings().ranPalmDetection);
    for (std::size_t i = 1; i < stillFrames.size(); ++i) {
        EXPECT_TRUE(detector_->detect(stillFrames[i], 1, *sequence).empty());
        // Within half a second of the search the still room is not searched again (a very
        // slow machine may take longer, and then searches again as it should).
        if (std::chrono::steady_clock::now() - searchStart < std::chrono::milliseconds(450)) {
            EXPECT_FALSE(detector_->lastTimings().ranPalmDetection) << "frame " << i;
            EXPECT_EQ(detector_->lastTimings().palmMs, 0.0);
        }
    }
    // The hand comes into view: found on that very frame.
    const auto hands = detector_->detect(withSensorNoise(photoWithHand, 9), 1, *sequence);
    EXPECT_TRUE(detector_->lastTimings().ranPalmDetection);
    ASSERT_EQ(hands.size(), 1u);
    EXPECT_NEAR(at(hands[0], HandJointName::indexTip).y, 0.81, 0.05);

    // It leaves: the frame that loses it is searched.
    EXPECT_TRUE(detector_->detect(withSensorNoise(room, 10), 1, *sequence).empty());
    EXPECT_TRUE(detector_->lastTimings().ranPalmDetection);
}

TEST_P(HandDetectorTest, ChangingSceneWithoutHandsIsSearchedEveryOtherFrame) {
    const auto photoWithHand = photo("nocurl");
    auto sequence = detector_->makeSequence();
    // A frame right after a fruitless search is skipped only while that search is less than half
    // a second old; a slow machine (or a sanitizer) may take longer, and then searches as it should.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> lastSearchCall;
    bool previousSearched = false;
    auto detectAndCheck = [&](const PixelBuffer& picture) {
        const auto called = Clock::now();
        auto hands = detector_->detect(picture, 1, *sequence);
        const bool searched = detector_->lastTimings().ranPalmDetection;
        const bool recent = lastSearchCall && Clock::now() - *lastSearchCall < std::chrono::milliseconds(450);
        if (!previousSearched) {
            EXPECT_TRUE(searched) << "a changed picture after a skipped frame is searched";
        } else if (recent) {
            EXPECT_FALSE(searched) << "the frame right after a fruitless search is skipped";
        }
        if (searched) lastSearchCall = called;
        previousSearched = searched;
        return hands;
    };
    // Plain pictures of changing brightness: someone moving with their hands out of view.
    int searches = 0;
    for (std::uint8_t grey : {60, 90, 120, 150, 180}) {
        EXPECT_TRUE(detectAndCheck(PixelBuffer::filled(photoWithHand.width, photoWithHand.height, grey, grey, grey))
                        .empty());
        searches += detector_->lastTimings().ranPalmDetection;
    }
    EXPECT_GE(searches, 3);

    // The hand comes into view: found on its first frame or the next.
    auto hands = detectAndCheck(withSensorNoise(photoWithHand, 1));
    if (!detector_->lastTimings().ranPalmDetection) {
        EXPECT_TRUE(hands.empty());
        hands = detectAndCheck(withSensorNoise(photoWithHand, 2));
    }
    EXPECT_TRUE(detector_->lastTimings().ranPalmDetection);
    EXPECT_EQ(hands.size(), 1u);
}

TEST_P(HandDetectorTest, ServiceReportsTrackingWithTheRealDetector) {
    HandPoseService service(VisionConfiguration{1, 0.4f, 30, true}, detector_);
    const auto result = service.processPixelBuffer(photo("nocurl"));
    ASSERT_TRUE(result && result->primaryHand);
    EXPECT_EQ(result->state, TrackingState::tracking);
    EXPECT_EQ(result->primaryHand->joints.size(), kHandJointCount);
    EXPECT_GT(result->inferenceDurationMs, 0);
    EXPECT_NE(result->primaryHand->chirality, HandChirality::unknown);
}

/// Mean distance of the joints of `other` from those of `reference`, over the side of
/// the crop the landmark model looks at around the reference hand.
double meanJointDistanceOverCrop(const HandObservation& reference, const HandObservation& other,
                                 const PixelBuffer& frame) {
    std::vector<Point> joints;
    for (const auto& point : reference.points) joints.push_back({point->x * frame.width, (1 - point->y) * frame.height});
    const double side = handregion::handRegionFromLandmarks(joints).width;
    double sum = 0;
    for (std::size_t i = 0; i < kHandJointCount; ++i) {
        sum += std::hypot((other.points[i]->x - reference.points[i]->x) * frame.width,
                          (other.points[i]->y - reference.points[i]->y) * frame.height);
    }
    return sum / kHandJointCount / side;
}

TEST(HandModelPrecisionTest, EightBitJointsLieWithinOnePercentOfTheCropOfTheSinglePrecisionOnes) {
    if (!haveModelsAndPhotos()) GTEST_SKIP() << "hand models or photos missing: run scripts/setup";
    const std::vector<std::pair<std::string, PixelBuffer>> frames = {
        {"nocurl", photo("nocurl")}, {"halfcurl", photo("halfcurl")}, {"fullcurl", photo("fullcurl")},
        {"turned nocurl", turnedClockwise(photo("nocurl"))}};
    // The palm detector without its calibration runs in single precision in both, so that
    // both landmark models see the same crops (the 8-bit palm detector's own test is below).
    testing::TemporaryDirectory directory;
    for (const char* name : {"palm_detection_full.tflite", "hand_landmark_lite.tflite", "hand_landmark_lite.ranges.json",
                             "hand_landmark_full.tflite", "hand_landmark_full.ranges.json"}) {
        std::filesystem::create_symlink(kModels / name, directory / name);
    }
    for (HandModelVariant landmark : {HandModelVariant::lite, HandModelVariant::full}) {
        NeuralHandPoseDetector single(directory.path(), HandModelVariant::full, landmark, HandModelPrecision::float32);
        NeuralHandPoseDetector eightBit(directory.path(), HandModelVariant::full, landmark, HandModelPrecision::int8);
        eightBit.prepare();
        ASSERT_EQ(eightBit.palmPrecision(), HandModelPrecision::float32);
        ASSERT_EQ(eightBit.landmarkPrecision(), HandModelPrecision::int8) << eightBit.precisionNote();
        for (const auto& [name, frame] : frames) {
            SCOPED_TRACE(name + (landmark == HandModelVariant::lite ? ", lite" : ", full"));
            const auto expected = detectOnce(single, frame);
            const auto actual = detectOnce(eightBit, frame);
            ASSERT_EQ(expected.size(), 1u);
            ASSERT_EQ(actual.size(), 1u);
            EXPECT_EQ(actual[0].chirality, expected[0].chirality);
            EXPECT_LE(meanJointDistanceOverCrop(expected[0], actual[0], frame), 0.01);
        }
    }
}

double intersectionOverUnion(const Rect& a, const Rect& b) {
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    if (width <= 0 || height <= 0) return 0;
    return width * height / (a.width * a.height + b.width * b.height - width * height);
}

/// The palm detector alone in both precisions (8 bits on the fastest kernels here, the
/// portable ones where the processor has no fast ones).
class PalmDetectorPair {
public:
    explicit PalmDetectorPair(const std::filesystem::path& model)
        : single_(nn::loadTfliteModel(model)),
          eightBit_(nn::loadTfliteModel(model), nn::readActivationRanges(nn::activationRangesFile(model)),
                    nn::int8::bestKernels()) {}

    /// The palms found in the frame, in pixels of the detector's 192 × 192 input.
    std::vector<handregion::Palm> palms(const PixelBuffer& frame, HandModelPrecision precision) {
        constexpr int kSize = handregion::kPalmInputSize;
        const auto transform = handregion::palmLetterbox(frame.width, frame.height).inputTransform();
        if (precision == HandModelPrecision::int8) {
            nn::sampleRgb(frame, transform, kSize, kSize, nn::BorderMode::zero, eightBit_.input().data());
            eightBit_.run();
            return handregion::weightedNonMaximumSuppression(
                handregion::decodePalms(eightBit_.output(0), eightBit_.output(1)));
        }
        nn::sampleRgb(frame, transform, kSize, kSize, nn::BorderMode::zero, single_.input(0).data());
        single_.run();
        return handregion::weightedNonMaximumSuppression(handregion::decodePalms(single_.output(0), single_.output(1)));
    }

private:
    nn::GraphRunner single_;
    nn::Int8GraphRunner eightBit_;
};

TEST(HandModelPrecisionTest, EightBitPalmDetectorFindsTheSinglePrecisionPalms) {
    if (!haveModelsAndPhotos()) GTEST_SKIP() << "hand models or photos missing: run scripts/setup";
    const std::vector<std::pair<std::string, PixelBuffer>> hands = {
        {"nocurl", photo("nocurl")}, {"halfcurl", photo("halfcurl")}, {"fullcurl", photo("fullcurl")},
        {"turned nocurl", turnedClockwise(photo("nocurl"))}};
    std::mt19937 generator(7);
    auto noise = std::make_shared<std::vector<std::uint8_t>>(320 * 240 * 4);
    for (auto& byte : *noise) byte = static_cast<std::uint8_t>(generator());
    const auto full = photo("nocurl");
    const std::vector<std::pair<std::string, PixelBuffer>> noHands = {
        {"blank", PixelBuffer::filled(640, 480, 200, 210, 220)},
        {"noise", PixelBuffer{320, 240, 320 * 4, noise}},
        {"wall", PixelBuffer{full.width, 90, full.bytesPerRow, full.pixels}}};
    // The bounds of each model: the lite one keeps closer to single precision than the full
    // one, whose activations have longer tails (measured: IoU at least 0.78 and 0.88, centres
    // within 11% and 4% of the box's side, scores within 0.07 and 0.03).
    struct Bounds {
        HandModelVariant variant;
        double overlap, centreOffset, score;
    };
    for (const auto& bounds : {Bounds{HandModelVariant::full, 0.7, 0.15, 0.15}, Bounds{HandModelVariant::lite, 0.85, 0.06, 0.05}}) {
        const HandModelVariant variant = bounds.variant;
        PalmDetectorPair detector(kModels / handModelFileName("palm_detection", variant));
        for (const auto& [name, frame] : hands) {
            SCOPED_TRACE(name + (variant == HandModelVariant::lite ? ", lite" : ", full"));
            const auto expected = detector.palms(frame, HandModelPrecision::float32);
            const auto actual = detector.palms(frame, HandModelPrecision::int8);
            ASSERT_EQ(expected.size(), 1u);
            ASSERT_EQ(actual.size(), 1u);
            const Rect& a = expected[0].box;
            const Rect& b = actual[0].box;
            const double centreOffset = std::hypot(a.midX() - b.midX(), a.midY() - b.midY()) / a.width;
            EXPECT_GE(intersectionOverUnion(a, b), bounds.overlap);
            EXPECT_LE(centreOffset, bounds.centreOffset);
            EXPECT_NEAR(actual[0].score, expected[0].score, bounds.score);
        }
        for (const auto& [name, frame] : noHands) {
            EXPECT_TRUE(detector.palms(frame, HandModelPrecision::int8).empty()) << name;
        }
    }
}

TEST(HandModelPrecisionTest, EightBitsFallBackToSinglePrecisionWithoutTheModelsCalibration) {
    if (!haveModelsAndPhotos()) GTEST_SKIP() << "hand models or photos missing: run scripts/setup";
    testing::TemporaryDirectory directory;
    for (const char* name : {"palm_detection_full.tflite", "hand_landmark_lite.tflite"}) {
        std::filesystem::create_symlink(kModels / name, directory / name);
    }
    auto expectPrecisions = [&](HandModelPrecision palm, HandModelPrecision landmark,
                                const std::vector<std::string>& notes) {
        NeuralHandPoseDetector detector(directory.path(), HandModelVariant::full, HandModelVariant::lite,
                                        HandModelPrecision::int8);
        detector.prepare();
        EXPECT_EQ(detector.palmPrecision(), palm);
        EXPECT_EQ(detector.landmarkPrecision(), landmark);
        for (const auto& note : notes) {
            EXPECT_NE(detector.precisionNote().find(note), std::string::npos) << detector.precisionNote();
        }
        if (notes.empty()) {
            EXPECT_EQ(detector.precisionNote(), "");
        }
        EXPECT_EQ(detectOnce(detector, photo("nocurl")).size(), 1u);
    };
    // Both missing: each network says so.
    expectPrecisions(HandModelPrecision::float32, HandModelPrecision::float32,
                     {"palm_detection_full.ranges.json", "hand_landmark_lite.ranges.json"});

    const auto palmCalibration = directory / "palm_detection_full.ranges.json";
    const auto landmarkCalibration = directory / "hand_landmark_lite.ranges.json";
    std::filesystem::copy_file(kModels / "palm_detection_full.ranges.json", palmCalibration);
    auto ranges = nn::readActivationRanges(kModels / "hand_landmark_lite.ranges.json");
    const std::string sha = ranges.modelSha256;
    ranges.modelSha256 = std::string(64, '0');
    nn::writeActivationRanges(landmarkCalibration, ranges);
    expectPrecisions(HandModelPrecision::int8, HandModelPrecision::float32,
                     {"8-bit landmark model unavailable", "calibrated on another model"});

    // The lite palm detector's calibration under the full one's name.
    std::filesystem::copy_file(kModels / "palm_detection_lite.ranges.json", palmCalibration,
                               std::filesystem::copy_options::overwrite_existing);
    ranges.modelSha256 = sha;
    nn::writeActivationRanges(landmarkCalibration, ranges);
    expectPrecisions(HandModelPrecision::float32, HandModelPrecision::int8,
                     {"8-bit palm detector unavailable", "calibrated on another model"});

    std::filesystem::copy_file(kModels / "palm_detection_full.ranges.json", palmCalibration,
                               std::filesystem::copy_options::overwrite_existing);
    expectPrecisions(HandModelPrecision::int8, HandModelPrecision::int8, {});
}

TEST(HandModelErrorTest, MissingModelsGiveAClearErrorEveryFrame) {
    testing::TemporaryDirectory directory;
    HandPoseService service(VisionConfiguration{1, 0.4f, 30, true},
                            std::make_shared<NeuralHandPoseDetector>(directory.path()));
    const auto frame = PixelBuffer::filled(64, 48, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        const auto result = service.processPixelBuffer(frame);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->state, TrackingState::error);
    }
    NeuralHandPoseDetector detector(directory.path());
    try {
        detector.prepare();
        FAIL() << "no error";
    } catch (const HandPoseDetectorError& error) {
        EXPECT_NE(std::string(error.what()).find("palm_detection_full.tflite"), std::string::npos) << error.what();
    }
}

// Broken or missing models: every frame reports the error state, and the reason, naming the file,
// reaches standard error once per series of frames (again after the session restarts).
TEST(HandModelErrorTest, BrokenModelsAreReportedOnceASessionNamingTheFile) {
    const auto palm = kModels / "palm_detection_full.tflite";
    const auto landmark = kModels / "hand_landmark_lite.tflite";
    if (!std::filesystem::exists(palm) || !std::filesystem::exists(landmark)) {
        GTEST_SKIP() << "hand models missing: run scripts/setup";
    }
    const auto palmBytes = readFile(palm);
    const auto landmarkBytes = readFile(landmark);
    std::vector<std::uint8_t> noise(4096);
    std::mt19937 generator(5);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(generator());
    struct Case {
        const char* name;
        std::optional<std::vector<std::uint8_t>> palm;      // none: no such file
        std::optional<std::vector<std::uint8_t>> landmark;  // none: no such file
        const char* named;
    };
    const Case cases[] = {
        {"no models", std::nullopt, std::nullopt, "palm_detection_full.tflite"},
        {"zero-byte palm model", std::vector<std::uint8_t>{}, landmarkBytes, "palm_detection_full.tflite"},
        {"truncated palm model", std::vector(palmBytes.begin(), palmBytes.begin() + palmBytes.size() / 2),
         landmarkBytes, "palm_detection_full.tflite"},
        {"random-byte landmark model", palmBytes, noise, "hand_landmark_lite.tflite"},
        {"models swapped", landmarkBytes, palmBytes, "palm_detection_full.tflite"},
    };
    const auto frame = PixelBuffer::filled(64, 48, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryDirectory directory;
        const auto write = [&](const char* name, const std::optional<std::vector<std::uint8_t>>& bytes) {
            if (bytes) std::ofstream(directory / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                                             static_cast<std::streamsize>(bytes->size()));
        };
        write("palm_detection_full.tflite", c.palm);
        write("hand_landmark_lite.tflite", c.landmark);
        HandPoseService service(VisionConfiguration{1, 0.4f, 30, true},
                                std::make_shared<NeuralHandPoseDetector>(directory.path()));
        ::testing::internal::CaptureStderr();
        for (int session = 0; session < 2; ++session) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(service.processPixelBuffer(frame)->state, TrackingState::error);
            service.resetSequence();
        }
        const std::string errors = ::testing::internal::GetCapturedStderr();
        const std::string line = errors.substr(0, errors.find('\n'));
        EXPECT_EQ(line.rfind("vanto: Hand detector: hand models unusable: ", 0), 0u) << errors;
        EXPECT_NE(line.find(c.named), std::string::npos) << errors;
        EXPECT_EQ(errors, line + "\n" + line + "\n") << "once in each of the two sessions";
    }
}

TEST(HandModelErrorTest, TruncatedOrCorruptModelsAreRefusedWithoutCrashing) {
    const auto path = kModels / "hand_landmark_lite.tflite";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "hand models missing: run scripts/setup";
    const auto bytes = readFile(path);
    const std::size_t cuts[] = {0, 3, 8, 64, 4096, bytes.size() / 2, bytes.size() - 1};
    for (std::size_t cut : cuts) {
        EXPECT_THROW(nn::readTfliteModel(std::span(bytes.data(), cut)), nn::ModelError) << "cut at " << cut;
    }
    auto wrongKind = bytes;
    wrongKind[5] = 'X';  // file identifier
    EXPECT_THROW(nn::readTfliteModel(wrongKind), nn::ModelError);
    auto badRoot = bytes;
    badRoot[3] = 0x7f;  // root table far beyond the end
    EXPECT_THROW(nn::readTfliteModel(badRoot), nn::ModelError);

    // Random damage in the first kilobyte (tables and vectors): refused or read, never a
    // crash; a damaged graph that reads is refused or planned in 8 bits without a crash.
    const auto ranges = nn::readActivationRanges(kModels / "hand_landmark_lite.ranges.json");
    std::mt19937 generator(3);
    for (int trial = 0; trial < 200; ++trial) {
        auto damaged = bytes;
        for (int k = 0; k < 4; ++k) damaged[8 + generator() % 1016] = static_cast<std::uint8_t>(generator());
        try {
            const auto graph = nn::readTfliteModel(damaged);
            nn::Int8GraphRunner planned(graph, ranges);
        } catch (const nn::ModelError&) {
        }
    }
    EXPECT_THROW(nn::loadTfliteModel(path.parent_path() / "absent.tflite"), nn::ModelError);
}

TEST(HandRegionTest, WeightedSuppressionMergesOverlappingPalmsIntoTheirWeightedMean) {
    using handregion::Palm;
    Palm strong{0.9, Rect{10, 10, 20, 20}, {}};
    Palm overlapping{0.6, Rect{12, 10, 20, 20}, {}};
    Palm apart{0.7, Rect{100, 100, 20, 20}, {}};
    const auto merged = handregion::weightedNonMaximumSuppression({overlapping, apart, strong});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_DOUBLE_EQ(merged[0].score, 0.9);
    EXPECT_NEAR(merged[0].box.x, (0.9 * 10 + 0.6 * 12) / 1.5, 1e-9);
    EXPECT_DOUBLE_EQ(merged[1].box.x, 100);
}

}  // namespace
}  // namespace vanto
