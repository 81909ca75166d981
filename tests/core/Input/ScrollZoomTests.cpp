/*
 * Checks how scroll and zoom gestures turn fractional deltas into single scroll-wheel events on a
 * recording input. Each case scales the delta, truncates it toward zero, and expects exactly one
 * posted event and one counted diagnostic. When the truncated values are zero, or the event cannot
 * be created, it expects no event and no count. Each case opens its own RecordingInput before
 * calling the shared controller, so the recorded events and the count start empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Input/ScrollController.h"
#include "Input/ZoomController.h"
#include "support/RecordingInput.h"

namespace vanto {
namespace {

using testing::RecordingInput;

TEST(ScrollController, WheelValuesTruncateTowardZeroWithTheDirectionOfTheSetting) {
    struct Case {
        double deltaY, deltaX;
        bool natural;
        double speed;
        std::int32_t vertical, horizontal;
    };
    // The expected values match delta × speed × 1200, truncated toward zero. The vertical wheel is
    // negated when natural is set, and the horizontal wheel when it is not. For example, -0.002 ×
    // 4 × 1200 = -9.6 is negated and truncated to 9.
    const Case cases[] = {
        {0.01, 0, true, 1.0, -12, 0},
        {0.01, 0, false, 1.0, 12, 0},
        {0, 0.01, true, 1.0, 0, 12},
        {0, 0.01, false, 1.0, 0, -12},
        {0.0255, 0, true, 1.5, -45, 0},  // 45.9 truncates, it does not round
        {-0.0255, 0, true, 1.5, 45, 0},
        {0.001, -0.002, false, 4.0, 4, 9},
    };
    for (const auto& c : cases) {
        RecordingInput input;
        ScrollController::shared().scroll(c.deltaY, c.deltaX, c.natural, c.speed);
        const auto events = input->scrollEvents();
        ASSERT_EQ(events.size(), 1u);
        ScrollWheelEvent expected;
        expected.units = ScrollUnit::pixel;
        expected.wheelCount = 2;
        expected.wheel1 = c.vertical;
        expected.wheel2 = c.horizontal;
        expected.isContinuous = true;
        EXPECT_EQ(events[0], expected) << c.deltaY << " " << c.deltaX;
        // One count per case relies on the fresh RecordingInput of that case starting the
        // diagnostics count at zero.
        EXPECT_EQ(DiagnosticsLogger::shared().eventCount(), 1);
    }
}

TEST(ScrollController, NothingIsPostedOrCountedWhenBothValuesAreZero) {
    RecordingInput input;
    // 0.0004 × 1200 = 0.48 truncates to zero on both wheels, so nothing is posted and nothing is
    // counted.
    ScrollController::shared().scroll(0.0004, 0.0004, true, 1.0);
    ScrollController::shared().scroll(0, 0, false, 4.0);
    input->setEventCreationFails(true);
    ScrollController::shared().scroll(0.5, 0, false, 1.0);  // cannot be created: not counted
    EXPECT_TRUE(input->scrollEvents().empty());
    EXPECT_EQ(DiagnosticsLogger::shared().eventCount(), 0);
}

TEST(ScrollController, WheelValuesOutsideTheRangeAreClampedAndNonFiniteOnesAreZero) {
    EXPECT_EQ(truncatedWheelValue(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(truncatedWheelValue(-1e12), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(truncatedWheelValue(std::nan("")), 0);
    EXPECT_EQ(truncatedWheelValue(-7.9), -7);
}

TEST(ZoomController, UnitsTruncateAndCarryOnlyControlAtTheAnchor) {
    // The units match delta × 800 at speed 1.0, truncated toward zero: 0.003 × 800 = 2.4 becomes
    // 2, and -0.01 gives -8.
    const std::pair<double, std::int32_t> cases[] = {{0.003, 2}, {-0.01, -8}, {0.5, 400}};
    for (const auto& [delta, units] : cases) {
        RecordingInput input;
        input->setCursorPosition(ScreenPoint{5, 5});
        ZoomController::shared().zoom(delta, ScreenPoint{300, 200}, 1.0);
        const auto events = input->scrollEvents();
        ASSERT_EQ(events.size(), 1u);
        ScrollWheelEvent expected;
        expected.wheelCount = 1;
        expected.wheel1 = units;
        expected.location = ScreenPoint{300, 200};
        expected.flags = event_flags::kControl;
        expected.isContinuous = true;
        EXPECT_EQ(events[0], expected);
        EXPECT_TRUE(input->warps().empty());  // the cursor itself does not move
        EXPECT_EQ(input->cursorPosition(), (ScreenPoint{5, 5}));
    }
}

TEST(ZoomController, WithoutAnchorUsesTheCursorAndTinyDeltasPostNothing) {
    RecordingInput input;
    input->setCursorPosition(ScreenPoint{640, 360});
    // 0.001 × 800 = 0.8 truncates to zero and posts nothing, while 0.01 gives 8 units placed at
    // the cursor position.
    ZoomController::shared().zoom(0.001, std::nullopt, 1.0);
    EXPECT_TRUE(input->scrollEvents().empty());
    ZoomController::shared().zoom(0.01, std::nullopt, 1.0);
    ASSERT_EQ(input->scrollEvents().size(), 1u);
    EXPECT_EQ(input->scrollEvents()[0].location, (ScreenPoint{640, 360}));
    EXPECT_EQ(DiagnosticsLogger::shared().eventCount(), 1);
}

}  // namespace
}  // namespace vanto
