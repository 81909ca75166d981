/*
 * Checks the hand-pose result types against their contracts: each tracking state maps to a display
 * title and back, and its JSON form is that title. It also checks that the hand count counts
 * present hands, that an empty result carries the current uptime, and that results and vision
 * configurations round-trip through JSON while a missing required key makes decoding throw.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Utilities/Clock.h"
#include "Vision/HandPoseResult.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

TEST(HandPoseResultTests, TrackingStateTitlesRoundTrip) {
    EXPECT_EQ(title(TrackingState::tracking), "Tracking Active");
    EXPECT_EQ(title(TrackingState::noHandDetected), "Looking for Hand");
    EXPECT_EQ(title(TrackingState::error), "Capture Error");
    EXPECT_EQ(title(TrackingState::accessibilityRequired), "Accessibility Permission Required");
    // Every state in kAllTrackingStates must come back from its own title, while the lowercase
    // "tracking" matches no title and gives nullopt.
    for (TrackingState state : kAllTrackingStates) EXPECT_EQ(trackingStateFromTitle(title(state)), state);
    EXPECT_EQ(trackingStateFromTitle("tracking"), std::nullopt);
    // JSON decoding also matches whole titles only, so "Tracking" (not "Tracking Active") throws
    // rather than falling back to a state.
    EXPECT_ANY_THROW(nlohmann::json("Tracking").get<TrackingState>());
}

TEST(HandPoseResultTests, HandCountCountsPresentHands) {
    const HandSkeleton hand = testing::SyntheticHand().build();
    // The count follows which hands are present, not the state passed in: noHandDetected with one
    // hand still counts 1.
    EXPECT_EQ(HandPoseResult(std::nullopt, hand, TrackingState::noHandDetected, 1, 2).handCount, 1);
    EXPECT_EQ(HandPoseResult(hand, hand, TrackingState::tracking, 1, 2).handCount, 2);
    EXPECT_EQ(HandPoseResult(std::nullopt, std::nullopt, TrackingState::error, 1, 0).handCount, 0);
}

TEST(HandPoseResultTests, EmptyResultIsStampedNow) {
    const double before = systemUptime();
    const HandPoseResult result = HandPoseResult::empty(TrackingState::paused);
    const double after = systemUptime();
    EXPECT_EQ(result.state, TrackingState::paused);
    EXPECT_FALSE(result.primaryHand);
    EXPECT_EQ(result.handCount, 0);
    EXPECT_EQ(result.inferenceDurationMs, 0);
    // Bracketing the call with two uptime readings shows empty stamps the moment it is made, on
    // the systemUptime clock.
    EXPECT_GE(result.timestamp, before);
    EXPECT_LE(result.timestamp, after);
}

TEST(HandPoseResultTests, EncodingKeepsStoredHandCountAndOmitsAbsentHands) {
    const HandPoseResult result(testing::SyntheticHand().build(), std::nullopt, TrackingState::tracking, 12.5, 3.25);
    nlohmann::json json = result;
    // An absent hand is left out of the JSON rather than written as a null entry.
    EXPECT_FALSE(json.contains("secondaryHand"));
    EXPECT_EQ(json.at("state"), "Tracking Active");
    EXPECT_EQ(json.get<HandPoseResult>(), result);

    // handCount is read back as stored, not recounted from the hands: 2 survives decoding although
    // only one hand is present.
    json["handCount"] = 2;
    EXPECT_EQ(json.get<HandPoseResult>().handCount, 2);
    // timestamp is required when decoding; without it get throws.
    json.erase("timestamp");
    EXPECT_ANY_THROW(json.get<HandPoseResult>());
}

TEST(HandPoseResultTests, VisionConfigurationEncodesAllFields) {
    const VisionConfiguration configuration{1, 0.4f, 30, true};
    const nlohmann::json json = configuration;
    EXPECT_EQ(json.get<VisionConfiguration>(), configuration);
    nlohmann::json missing = json;
    // Decoding needs every field; dropping mirrorHorizontally alone makes it throw.
    missing.erase("mirrorHorizontally");
    EXPECT_ANY_THROW(missing.get<VisionConfiguration>());
}

}  // namespace
}  // namespace vanto
