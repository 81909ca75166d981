/*
 * Checks that swipe direction names parse only in their exact spelling and survive a round trip
 * through toString. It also checks that recognized gesture states compare equal only when both the
 * case and its payload match.
 */
#include <gtest/gtest.h>

#include "Gestures/GestureDefinitions.h"

namespace vanto {
namespace {

TEST(GestureDefinitionsTests, SwipeDirectionStringsAreExact) {
    EXPECT_EQ(swipeDirectionFromString("up"), SwipeDirection::up);
    EXPECT_EQ(swipeDirectionFromString("right"), SwipeDirection::right);
    EXPECT_EQ(swipeDirectionFromString("Up"), std::nullopt);
    EXPECT_EQ(swipeDirectionFromString("UP"), std::nullopt);
    // Every value in kAllSwipeDirections must come back from its own name, so any new direction
    // also needs a parseable string.
    for (SwipeDirection d : kAllSwipeDirections) EXPECT_EQ(swipeDirectionFromString(toString(d)), d);
}

TEST(GestureDefinitionsTests, StatesCompareByCaseAndPayload) {
    using namespace gesture;
    const RecognizedGestureState pointing = Pointing{{0.5, 0.5}};
    EXPECT_EQ(pointing, RecognizedGestureState(Pointing{{0.5, 0.5}}));
    EXPECT_NE(pointing, RecognizedGestureState(PinchPending{{0.5, 0.5}, 0}));
    EXPECT_NE(RecognizedGestureState(Scrolling{1, 0}), RecognizedGestureState(Scrolling{0, 1}));
    EXPECT_NE(RecognizedGestureState(Swiping{SwipeDirection::up, 3}),
              RecognizedGestureState(Swiping{SwipeDirection::up, 4}));
    EXPECT_NE(RecognizedGestureState(Idle{}), RecognizedGestureState(Paused{}));
    // A default-constructed state is the Idle case.
    EXPECT_EQ(RecognizedGestureState{}, RecognizedGestureState(Idle{}));
    EXPECT_EQ(caseName(RecognizedGestureState(Zooming{0.1, {3, 4}})), "zooming");
}

}  // namespace
}  // namespace vanto
