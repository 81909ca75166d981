#include <gtest/gtest.h>

#include <vector>

#include "Features/Common/CustomSliderBar.h"
#include "app/WidgetTestSupport.h"

namespace vanto {
namespace {

using Range = CustomSliderBar::Range;

TEST(CustomSliderBarTests, MapsPressesToSteppedValuesWithinTheRange) {
    struct Case {
        double x, width;
        Range range;
        double step, expected;
    };
    const Case cases[] = {
        {0, 300, {0.2, 4.0}, 0.05, 0.2},      // leading edge gives the lower bound exactly
        {-50, 300, {0.2, 4.0}, 0.05, 0.2},    // beyond the leading edge
        {300, 300, {0.2, 4.0}, 0.05, 4.0},    // trailing edge gives the upper bound exactly
        {999, 300, {0.2, 4.0}, 0.05, 4.0},    // beyond it
        {150, 300, {0.2, 4.0}, 0.05, 2.1},    // the middle, over the full width
        {1, 8, {0, 1}, 0.25, 0.25},           // raw 0.125: half a step rounds away from zero
        {3, 8, {-1, 1}, 0.5, -0.5},           // raw -0.25: away from zero on the negative side too
        {0, 100, {0.3, 1.0}, 0.25, 0.3},      // steps count from zero: 0.25 is raised to 0.3
        {30, 100, {0.3, 1.0}, 0.25, 0.5},     // raw 0.51
        {65, 100, {0.3, 1.0}, 0.25, 0.75},    // raw 0.755
        {100, 100, {0.3, 1.0}, 0.25, 1.0},
        {50, 100, {0.5, 0.5}, 0.1, 0.5},      // an empty range always writes the lower bound
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CustomSliderBar::valueAt(c.x, c.width, c.range, c.step), c.expected, 1e-9)
            << "x " << c.x << " width " << c.width << " range " << c.range.lower << "..." << c.range.upper;
    }
}

TEST(CustomSliderBarTests, WritesTheStepMultipleAsItIsWritten) {
    // Each value is the double nearest to the decimal, so it is stored as "1.95", not "1.9500000000000002".
    const Range sensitivity{0.2, 4.0};
    for (int steps = 4; steps <= 80; ++steps) {
        const double x = (steps * 0.05 - 0.2) / 3.8 * 380;
        const double value = CustomSliderBar::valueAt(x, 380, sensitivity, 0.05);
        EXPECT_EQ(value, steps / 20.0) << steps;
    }
    EXPECT_EQ(CustomSliderBar::valueAt(0.5 * 300, 300, {0.001, 0.03}, 0.001), 0.016);
    EXPECT_EQ(CustomSliderBar::valueAt(100, 100, {16, 56}, 2), 56);
}

TEST(CustomSliderBarTests, PlacesTheThumbBetweenItsInsetEnds) {
    EXPECT_DOUBLE_EQ(CustomSliderBar::thumbCenter(0.2, 300, {0.2, 4.0}), 8);
    EXPECT_DOUBLE_EQ(CustomSliderBar::thumbCenter(4.0, 300, {0.2, 4.0}), 292);
    EXPECT_DOUBLE_EQ(CustomSliderBar::thumbCenter(9.0, 300, {0.2, 4.0}), 292);   // above the range: far end
    EXPECT_DOUBLE_EQ(CustomSliderBar::thumbCenter(-3.0, 300, {0.2, 4.0}), 8);    // below it: near end
    EXPECT_DOUBLE_EQ(CustomSliderBar::thumbCenter(0.5, 300, {0.5, 0.5}), 8);     // empty range
    const double narrow = CustomSliderBar::thumbCenter(1.0, 12, {0, 1});         // 17 pixels or less
    EXPECT_GE(narrow, 8);
    EXPECT_LE(narrow, 9);
}

TEST(CustomSliderBarTests, WritesAndCommitsOnThePressAndEveryMoveButNotOnRelease) {
    testing::widgetApplication();
    double value = 1.15;
    std::vector<double> commits;
    CustomSliderBar slider(Binding<double>::to(value), {0.2, 4.0}, 0.05, [&] { commits.push_back(value); });
    slider.resize(380, CustomSliderBar::kHeightPixels);
    testing::renderWidget(slider, "settings/slider-1.15");

    testing::sendMouse(slider, QEvent::MouseButtonPress, {190, 11});
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_NEAR(value, 2.1, 1e-9);
    testing::sendMouse(slider, QEvent::MouseMove, {190, 11});  // no change still commits
    testing::sendMouse(slider, QEvent::MouseMove, {0, 11});
    testing::sendMouse(slider, QEvent::MouseButtonRelease, {0, 11}, Qt::NoButton);
    EXPECT_EQ(commits, (std::vector<double>{2.1, 2.1, 0.2}));
    EXPECT_DOUBLE_EQ(value, 0.2);

    value = 3.0;  // changed by the owner: only drawn anew
    slider.update();
    EXPECT_EQ(commits.size(), 3u);
    testing::renderWidget(slider, "settings/slider-3.0");
}

TEST(CustomSliderBarTests, ABarWithoutAWidthWritesNothing) {
    testing::widgetApplication();
    double value = 1.15;
    int commits = 0;
    CustomSliderBar slider(Binding<double>::to(value), {0.2, 4.0}, 0.05, [&] { ++commits; });
    slider.resize(0, CustomSliderBar::kHeightPixels);
    testing::sendMouse(slider, QEvent::MouseButtonPress, {0, 11});
    testing::sendMouse(slider, QEvent::MouseMove, {12, 11});
    EXPECT_DOUBLE_EQ(value, 1.15);
    EXPECT_EQ(commits, 0);
}

}  // namespace
}  // namespace vanto
