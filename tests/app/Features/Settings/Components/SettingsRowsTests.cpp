/*
 * Tests the two generic settings rows, a slider row and a switch row, on their own. Each row is
 * wired through Binding::to to a plain local variable, with a commit callback that counts or
 * records its calls. Together the tests pin down when a row writes through its binding, when it
 * calls commit, and when it only redraws: user input writes and commits, while refresh only
 * redraws. The last test turns to the converting bindings built on a ScreenFixture's app state and
 * checks which written values reach the stored settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <QLabel>

#include "Features/Common/CardHeader.h"
#include "Features/Common/Text.h"
#include "Features/Common/ToggleSwitch.h"
#include "Features/Settings/Components/SettingsFieldBindings.h"
#include "Features/Settings/Components/SettingsSliderRow.h"
#include "Features/Settings/Components/SettingsToggleRow.h"
#include "app/ScreenTestSupport.h"

namespace vanto {
namespace {

constexpr int kRowWidth = 520;

/// Lays a row out at the given width, as a tab column would.
template <typename Row>
void layOut(Row& row, int width = kRowWidth) {
    // heightForWidth returns a non-positive value when a widget has no width-dependent height, so
    // the size hint's height is used instead.
    row.resize(width, row.heightForWidth(width) > 0 ? row.heightForWidth(width) : row.sizeHint().height());
    testing::renderWidget(row);
}

TEST(SettingsRowsTests, SliderRowShowsTheValueThroughItsFormatAndUnit) {
    testing::widgetApplication();
    struct Case {
        const char* format;
        const char* unit;
        double value;
        const char* shown;
    };
    // Each case pairs a printf-style format and unit with the text the row should show. 0.55
    // printed with one decimal shows 0.6, and 4.0 lies above the slider's 0.2 to 3.0 range yet is
    // shown unchanged.
    const Case cases[] = {
        {"%.2f", "x", 1.15, "1.15x"},
        {"%.1f", " Hz", 1.0, "1.0 Hz"},
        {"%.3f", "", 0.007, "0.007"},
        {"%.1f", " \u00D7/s", 0.55, "0.6 \u00D7/s"},
        {"%.0f%%", "", 85, "85%"},
        {"%.1f", " Hz", 4.0, "4.0 Hz"},  // outside the slider's range: shown as it is
    };
    for (const Case& c : cases) {
        double value = c.value;
        int commits = 0;
        SettingsSliderRow row("Title", QString("Subtitle"), Binding<double>::to(value), {0.2, 3.0}, 0.1, c.format,
                              c.unit, [&] { ++commits; });
        EXPECT_EQ(row.valueText()->text(), QString::fromUtf8(c.shown)) << c.format << c.unit;
        // Building the row must not commit, because the callback is only for user changes.
        EXPECT_EQ(commits, 0);
    }
}

TEST(SettingsRowsTests, SliderRowWritesAndCommitsOnEveryStepAndOnlyRedrawsForOutsideChanges) {
    testing::widgetApplication();
    double value = 4.0;  // stored earlier, above the slider's range
    std::vector<double> commits;
    SettingsSliderRow row("Smoothing Jitter Cutoff", std::nullopt, Binding<double>::to(value), {0.2, 3.0}, 0.1,
                          "%.1f", " Hz", [&] { commits.push_back(value); });
    layOut(row);
    CustomSliderBar& slider = *row.slider();
    // The slider fills the row minus the card's padding on each side, so its width is 520 minus
    // twice that padding.
    EXPECT_EQ(slider.width(), kRowWidth - 2 * SettingsCard::kPaddingPixels);

    // A press without moving writes and commits; so does every move, changed or not.
    testing::sendMouse(slider, QEvent::MouseButtonPress, {static_cast<double>(slider.width()), 11});
    testing::sendMouse(slider, QEvent::MouseMove, {static_cast<double>(slider.width()), 11});
    testing::sendMouse(slider, QEvent::MouseMove, {0, 11});
    testing::sendMouse(slider, QEvent::MouseButtonRelease, {0, 11}, Qt::NoButton);
    // The press and the move at the right end each write 3.0, even though the value is already 3.0
    // after the press, and the move to x = 0 writes 0.2. The stored 4.0 is replaced by the range's
    // top on first contact, and the release adds no commit.
    EXPECT_EQ(commits, (std::vector<double>{3.0, 3.0, 0.2}));
    EXPECT_EQ(row.valueText()->text(), "0.2 Hz");

    // refresh rereads the binding and redraws. The commit count staying at three shows that it
    // does not commit.
    value = 1.0;  // changed elsewhere
    row.refresh();
    EXPECT_EQ(row.valueText()->text(), "1.0 Hz");
    EXPECT_EQ(commits.size(), 3u);
}

TEST(SettingsRowsTests, SliderRowWithoutAWidthWritesNothing) {
    testing::widgetApplication();
    double value = 1.15;
    int commits = 0;
    SettingsSliderRow row("Cursor Sensitivity", std::nullopt, Binding<double>::to(value), {0.2, 4.0}, 0.05, "%.2f",
                          "x", [&] { ++commits; });
    // With zero width the slider cannot map a press to a value, so the press must leave both the
    // value and the commit count untouched.
    row.slider()->resize(0, CustomSliderBar::kHeightPixels);
    testing::sendMouse(*row.slider(), QEvent::MouseButtonPress, {0, 11});
    EXPECT_EQ(value, 1.15);
    EXPECT_EQ(commits, 0);
}

TEST(SettingsRowsTests, HeadingWithoutSubtitleIsTheTitleAloneAndTheCardIsShorter) {
    testing::widgetApplication();
    double value = 1;
    bool on = true;
    SettingsSliderRow withSubtitle("Scroll Velocity Multiplier", QString("Controls how fast pages scroll."),
                                   Binding<double>::to(value), {0.4, 3.0}, 0.1, "%.1f", "x", {});
    SettingsSliderRow titleOnly("Scroll Velocity Multiplier", std::nullopt, Binding<double>::to(value), {0.4, 3.0},
                                0.1, "%.1f", "x", {});
    SettingsToggleRow toggleWithSubtitle("Natural Scrolling Direction", QString("Content tracks the fingers."),
                                         Binding<bool>::to(on), {});
    SettingsToggleRow toggleTitleOnly("Natural Scrolling Direction", std::nullopt, Binding<bool>::to(on), {});
    // Each row is sized at its hint height for the shared width so that its header is laid out
    // before subtitles and heights are compared.
    for (QWidget* row : std::vector<QWidget*>{&withSubtitle, &titleOnly, &toggleWithSubtitle, &toggleTitleOnly}) {
        row->resize(kRowWidth, row->sizeHint().height());
    }
    EXPECT_NE(withSubtitle.header()->subtitle(), nullptr);
    EXPECT_EQ(titleOnly.header()->subtitle(), nullptr);
    EXPECT_EQ(toggleTitleOnly.header()->subtitle(), nullptr);
    EXPECT_LT(titleOnly.sizeHint().height(), withSubtitle.sizeHint().height());
    EXPECT_LT(toggleTitleOnly.sizeHint().height(), toggleWithSubtitle.sizeHint().height());
    testing::renderWidget(withSubtitle, "settings/settings-row-slider");
    testing::renderWidget(toggleTitleOnly, "settings/settings-row-toggle-title-only");
}

TEST(SettingsRowsTests, ToggleRowCommitsOncePerClickAndNeverOnShowOrOutsideChange) {
    testing::widgetApplication();
    bool on = true;
    std::vector<bool> commits;
    SettingsToggleRow row("Adaptive Power Curve Acceleration", QString("Damps micro-jitters."), Binding<bool>::to(on),
                          [&] { commits.push_back(on); });
    layOut(row);
    row.show();
    EXPECT_TRUE(commits.empty());  // showing commits nothing

    row.toggle()->click();
    row.toggle()->click();
    // The recorded values show that commit runs after the binding holds the new value: the first
    // click turns true into false, and commit sees false.
    EXPECT_EQ(commits, (std::vector<bool>{false, true}));  // each after its value is in place

    on = false;  // changed elsewhere: drawn, not committed or written back
    row.refresh();
    EXPECT_EQ(commits.size(), 2u);
    EXPECT_FALSE(on);
    EXPECT_FALSE(row.toggle()->isOn());

    // A binding that refuses the value leaves nothing to commit.
    bool fixed = false;
    int refusedCommits = 0;
    // The setter ignores its argument and the getter keeps returning false, so after a click the
    // binding still holds the old value and no commit is expected.
    SettingsToggleRow refusing("Locked", std::nullopt, Binding<bool>{[&] { return fixed; }, [](bool) {}},
                               [&] { ++refusedCommits; });
    refusing.toggle()->click();
    EXPECT_EQ(refusedCommits, 0);
}

TEST(SettingsRowsTests, ConvertingBindingsWriteOnlyFiniteValuesThatFit) {
    testing::ScreenFixture fixture;
    AppLifecycleManager& appState = fixture.appState();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    Binding<double> dragDelay = millisecondsField(appState, &VantoSettings::dragDelayMs);
    struct MsCase {
        double written;
        int stored;
    };
    // The binding stores doubles in an int field. Finite values in range are truncated toward
    // zero, so 299.9 becomes 299 and -0.5 becomes 0. NaN, the infinities and 1e12 are refused, so
    // the 0 stored just before stays.
    const MsCase msCases[] = {
        {275.0, 275}, {299.9, 299},  // truncated toward zero
        {-0.5, 0},                   // toward zero from below too
        {nan, 0},     {infinity, 0}, {-infinity, 0}, {1e12, 0},  // never written: the last value stays
    };
    for (const MsCase& c : msCases) {
        dragDelay.set(c.written);
        EXPECT_EQ(appState.settings().dragDelayMs, c.stored) << c.written;
        EXPECT_EQ(dragDelay(), c.stored);
    }

    // percentOf shows the stored fraction as a percentage, so 0.85 reads as 85, and it divides by
    // 100 on a write.
    Binding<double> opacity = percentOf(pointerField(appState, &PointerSettings::opacity));
    EXPECT_DOUBLE_EQ(opacity(), 85);
    for (double percent : {90.0, 95.0, 100.0, 30.0}) {
        opacity.set(percent);
        EXPECT_EQ(appState.settings().pointer.opacity, percent / 100);  // 0.9, not 0.3 + 12 steps of 0.05
    }
    // Non-finite percentages are refused, so the 0.3 written by the loop's last pass remains.
    opacity.set(nan);
    opacity.set(infinity);
    EXPECT_EQ(appState.settings().pointer.opacity, 0.3);
}

}  // namespace
}  // namespace vanto
