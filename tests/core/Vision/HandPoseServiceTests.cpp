/*
 * Tests HandPoseService with a scripted FakeDetector in place of a real model. The fake returns
 * set observations, can throw, records the hand count and sequence id of every detect call, and
 * can run a hook mid-detection so a test can hold a frame in flight. The tests cover how
 * observations become skeletons (confidence floor, required index tip and wrist, two hands kept,
 * chirality mapping), error and empty frames, turning away a frame while one runs, and when
 * configuration changes and sequence resets take effect. Image decoding and the model directory
 * lookup are checked at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <future>
#include <limits>
#include <thread>

#include "Utilities/Clock.h"
#include "Vision/HandPoseDetector.h"
#include "Vision/HandPoseService.h"
#include "Vision/ImageDecoding.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

// The id lets tests tell which sequence a detect call ran on; ids count makeSequence calls from 1.
struct FakeSequence : HandPoseSequence {
    int id = 0;
};

/// Replays scripted observations and records what it was asked.
class FakeDetector : public HandPoseDetector {
public:
    std::vector<HandObservation> observations;
    bool fails = false;
    std::vector<int> requestedHandCounts;
    std::vector<int> sequenceIds;
    int sequencesMade = 0;
    // Runs after the call is recorded but before failing or returning, so a test can block a
    // detect call while it is in progress.
    std::function<void()> duringDetection;

    std::shared_ptr<HandPoseSequence> makeSequence() override {
        auto sequence = std::make_shared<FakeSequence>();
        sequence->id = ++sequencesMade;
        return sequence;
    }

    std::vector<HandObservation> detect(const PixelBuffer&, int maximumHandCount,
                                        HandPoseSequence& sequence) override {
        requestedHandCounts.push_back(maximumHandCount);
        // The cast relies on every sequence handed in having come from this detector's
        // makeSequence.
        sequenceIds.push_back(static_cast<FakeSequence&>(sequence).id);
        if (duringDetection) duringDetection();
        // Throwing after recording means failed calls still appear in requestedHandCounts and
        // sequenceIds.
        if (fails) throw HandPoseDetectorError("model missing");
        return observations;
    }
};

// Every joint gets the same confidence and x = 0.1 + 0.02 × index at y = 0.5, so joints are told
// apart by x; the raw chirality value is passed through for the service to map.
HandObservation handWithConfidence(float confidence, int chirality = 1) {
    HandObservation observation;
    for (std::size_t i = 0; i < kHandJointCount; ++i) {
        observation.points[i] = DetectedHandPoint{0.1 + 0.02 * static_cast<double>(i), 0.5, confidence};
    }
    observation.chirality = chirality;
    return observation;
}

// The 0.4f here is the joint confidence floor the floor tests measure against.
const VisionConfiguration kConfiguration{1, 0.4f, 30, true};

class HandPoseServiceTest : public ::testing::Test {
protected:
    // The detector is declared before service so it exists when service is built; the test keeps
    // its own pointer to script the fake.
    std::shared_ptr<FakeDetector> detector = std::make_shared<FakeDetector>();
    HandPoseService service{kConfiguration, detector};
    // The pixels are never read by the fake, so any small frame will do.
    PixelBuffer frame = PixelBuffer::filled(8, 8, 0, 0, 0);
};

TEST_F(HandPoseServiceTest, FullHandBecomesPrimarySkeletonWithMeanConfidence) {
    detector->observations = {handWithConfidence(0.5f, -1)};
    const double before = systemUptime();
    auto result = service.processPixelBuffer(frame);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->state, TrackingState::tracking);
    EXPECT_EQ(result->handCount, 1);
    ASSERT_TRUE(result->primaryHand);
    EXPECT_FALSE(result->secondaryHand);
    EXPECT_EQ(result->primaryHand->joints.size(), kHandJointCount);
    // With every joint at 0.5 the mean confidence is 0.5.
    EXPECT_FLOAT_EQ(result->primaryHand->overallConfidence, 0.5f);
    // Raw chirality -1 maps to left.
    EXPECT_EQ(result->primaryHand->chirality, HandChirality::left);
    auto tip = (*result->primaryHand)[HandJointName::indexTip];
    ASSERT_TRUE(tip);
    // The index tip is point 8 in the detector's order, so its x is 0.1 + 0.02 × 8 = 0.26.
    EXPECT_DOUBLE_EQ(tip->x, 0.1 + 0.02 * 8);
    EXPECT_DOUBLE_EQ(tip->y, 0.5);
    EXPECT_GE(result->timestamp, before);
    EXPECT_GE(result->inferenceDurationMs, 0);
    // The busy flag is cleared once the frame finishes.
    EXPECT_FALSE(service.isBusy());
}

TEST_F(HandPoseServiceTest, ConfidenceFloorKeepsEqualAndDropsLowerOrNaN) {
    struct Case {
        float confidence;
        bool kept;
    };
    // At the floor is kept; the next float below it, 0.3 and NaN (which fails every comparison)
    // are dropped.
    const Case cases[] = {{0.4f, true}, {std::nextafter(0.4f, 0.0f), false}, {0.3f, false},
                          {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const auto& testCase : cases) {
        auto hand = handWithConfidence(0.5f);
        // Only the ring tip changes; the other joints stay at 0.5, so the tip's presence decides
        // the outcome.
        hand[HandJointName::ringTip]->confidence = testCase.confidence;
        detector->observations = {hand};
        auto result = service.processPixelBuffer(frame);
        ASSERT_TRUE(result && result->primaryHand) << testCase.confidence;
        EXPECT_EQ(result->primaryHand->joints.contains(HandJointName::ringTip), testCase.kept) << testCase.confidence;
        if (!testCase.kept) {
            EXPECT_EQ(result->primaryHand->joints.size(), kHandJointCount - 1);
            // The mean covers kept joints only: a dropped 0.3 tip would otherwise pull it below
            // 0.5.
            EXPECT_FLOAT_EQ(result->primaryHand->overallConfidence, 0.5f);
        }
    }
}

TEST_F(HandPoseServiceTest, HandWithoutConfidentIndexTipOrWristIsSkipped) {
    auto noTip = handWithConfidence(0.9f);
    noTip[HandJointName::indexTip]->confidence = 0.1f;
    auto noWrist = handWithConfidence(0.9f);
    // The wrist is absent outright rather than below the floor.
    noWrist[HandJointName::wrist].reset();
    auto good = handWithConfidence(0.6f, 1);
    // The good hand comes third: skipped hands take no slot, so it becomes the primary hand.
    detector->observations = {noTip, noWrist, good};
    auto result = service.processPixelBuffer(frame);
    ASSERT_TRUE(result && result->primaryHand);
    EXPECT_EQ(result->handCount, 1);
    // The 0.6 confidence and right chirality identify the good hand.
    EXPECT_FLOAT_EQ(result->primaryHand->overallConfidence, 0.6f);
    EXPECT_EQ(result->primaryHand->chirality, HandChirality::right);

    detector->observations = {noTip};
    result = service.processPixelBuffer(frame);
    ASSERT_TRUE(result);
    // A frame whose only hand is skipped reports noHandDetected, not an error.
    EXPECT_EQ(result->state, TrackingState::noHandDetected);
    EXPECT_EQ(result->handCount, 0);
}

TEST_F(HandPoseServiceTest, KeepsTwoHandsAtMostAndMapsChirality) {
    // Three full hands: the first two are kept in the detector's order and the third is dropped,
    // although the configuration asks for one hand.
    detector->observations = {handWithConfidence(0.9f, 1), handWithConfidence(0.8f, 0),
                              handWithConfidence(0.7f, -1)};
    auto result = service.processPixelBuffer(frame);
    ASSERT_TRUE(result && result->primaryHand && result->secondaryHand);
    EXPECT_EQ(result->handCount, 2);
    EXPECT_EQ(result->primaryHand->chirality, HandChirality::right);
    // Raw chirality 0 maps to unknown.
    EXPECT_EQ(result->secondaryHand->chirality, HandChirality::unknown);
}

TEST_F(HandPoseServiceTest, NoObservationsMeansNoHand) {
    // An empty observation list still yields a result, not nullopt.
    auto result = service.processPixelBuffer(frame);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->state, TrackingState::noHandDetected);
    EXPECT_FALSE(result->primaryHand);
    EXPECT_EQ(result->handCount, 0);
}

TEST_F(HandPoseServiceTest, FailingDetectorGivesErrorAndNextFrameRuns) {
    detector->fails = true;
    auto result = service.processPixelBuffer(frame);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->state, TrackingState::error);
    EXPECT_FALSE(result->primaryHand);
    EXPECT_EQ(result->handCount, 0);
    // A failed frame reports no inference time.
    EXPECT_EQ(result->inferenceDurationMs, 0);

    // After an error the service is not left busy, and the next frame runs normally.
    detector->fails = false;
    detector->observations = {handWithConfidence(0.9f)};
    result = service.processPixelBuffer(frame);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->state, TrackingState::tracking);
}

TEST_F(HandPoseServiceTest, FrameArrivingWhileBusyIsTurnedAway) {
    std::promise<void> entered;
    std::promise<void> release;
    auto releaseFuture = release.get_future().share();
    detector->observations = {handWithConfidence(0.9f)};
    // The hook signals entry and then blocks until released, which holds the first frame inside
    // detect.
    detector->duringDetection = [&] {
        entered.set_value();
        releaseFuture.wait();
    };
    auto first = std::async(std::launch::async, [&] { return service.processPixelBuffer(frame); });
    // Waiting here guarantees isBusy and the second call happen while detection is under way.
    entered.get_future().wait();
    EXPECT_TRUE(service.isBusy());
    // The turned-away frame returns nullopt without reaching the detector, as the single recorded
    // call below confirms.
    EXPECT_FALSE(service.processPixelBuffer(frame));
    // A reset meanwhile serves the next frame; the frame in flight keeps its series.
    service.resetSequence();
    release.set_value();
    auto firstResult = first.get();
    ASSERT_TRUE(firstResult);
    EXPECT_EQ(firstResult->state, TrackingState::tracking);
    // Only the in-flight frame reached the detector.
    EXPECT_EQ(detector->requestedHandCounts.size(), 1u);

    detector->duringDetection = nullptr;
    ASSERT_TRUE(service.processPixelBuffer(frame));
    // The held frame kept sequence 1; the frame after the reset ran on a new sequence, 2.
    EXPECT_EQ(detector->sequenceIds, (std::vector<int>{1, 2}));
}

TEST_F(HandPoseServiceTest, HandCountIsFixedByFirstFrameButConfidenceFloorFollowsChanges) {
    auto hand = handWithConfidence(0.5f);
    detector->observations = {hand};
    // Joints at 0.5 pass the 0.4 floor on the first frame.
    ASSERT_TRUE(service.processPixelBuffer(frame)->primaryHand);

    auto configuration = service.configuration();
    configuration.maximumHandCount = 2;
    configuration.minimumJointConfidence = 0.6f;
    service.setConfiguration(configuration);
    auto result = service.processPixelBuffer(frame);
    ASSERT_TRUE(result);
    // The new 0.6 floor drops every joint at 0.5, so no hand survives.
    EXPECT_FALSE(result->primaryHand);
    // The raised maximum of 2 is not passed on: both calls asked for 1.
    EXPECT_EQ(detector->requestedHandCounts, (std::vector<int>{1, 1}));

    service.resetSequence();
    service.processPixelBuffer(frame);
    // Even a fresh sequence after the reset still asks for 1, while id 2 shows the sequence was
    // replaced.
    EXPECT_EQ(detector->requestedHandCounts.back(), 1);
    EXPECT_EQ(detector->sequenceIds.back(), 2);
}

TEST(ImageDecodingTest, DecodesPhotoAndRejectsMissingOrCorruptFiles) {
    testing::TemporaryDirectory directory;
    // Decoding reports failure as an empty result both for a missing file and for a file with
    // non-image contents.
    EXPECT_FALSE(decodeImageToBGRA(directory / "missing.png"));
    {
        std::ofstream(directory / "bad.jpg") << "not an image";
    }
    EXPECT_FALSE(decodeImageToBGRA(directory / "bad.jpg"));

    // A 2x1 binary PPM: red then blue.
    {
        std::ofstream out(directory / "tiny.ppm", std::ios::binary);
        out << "P6\n2 1\n255\n";
        // RGB triples: red (255, 0, 0), then blue (0, 0, 255).
        const unsigned char pixels[] = {255, 0, 0, 0, 0, 255};
        out.write(reinterpret_cast<const char*>(pixels), sizeof pixels);
    }
    auto image = decodeImageToBGRA(directory / "tiny.ppm");
    ASSERT_TRUE(image && image->isValid());
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    // In BGRA with opaque alpha, red becomes 0, 0, 255, 255 and blue becomes 255, 0, 0, 255.
    const std::vector<std::uint8_t> expected = {0, 0, 255, 255, 255, 0, 0, 255};
    EXPECT_EQ(*image->pixels, expected);
}

TEST(ModelDirectoryTest, EnvironmentOverridesTheInstalledFolder) {
    {
        // The variable is set only for this scope; the path is taken verbatim.
        testing::ScopedEnvironment environment("VANTO_MODEL_DIR", "/opt/models");
        EXPECT_EQ(defaultModelDirectory(), std::filesystem::path("/opt/models"));
    }
    // Unset here, the lookup falls back to a folder ending in vanto/models.
    testing::ScopedEnvironment environment("VANTO_MODEL_DIR", nullptr);
    const auto directory = defaultModelDirectory();
    EXPECT_EQ(directory.filename(), "models");
    EXPECT_EQ(directory.parent_path().filename(), "vanto");
}

}  // namespace
}  // namespace vanto
