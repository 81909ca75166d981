/*
 * Checks the dashboard cards against a scripted state fixture, where appState() holds the settings
 * and services().saves records each settings save. Each test drives a card through clicks or
 * synthetic mouse events, then checks both the card's labels or chips and whether the change was
 * saved. Changes made directly through editSettings must show up on the card without being saved.
 * laidOut gives each card a dashboard column's width before it is rendered or measured.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLocale>

#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/ToggleSwitch.h"
#include "Features/Dashboard/DashboardLiveCameraCard.h"
#include "Features/Dashboard/DashboardMetricsRow.h"
#include "Features/Dashboard/DashboardPointerCard.h"
#include "Features/Dashboard/DashboardPracticePadCard.h"
#include "Features/Dashboard/DashboardQuickActionsCard.h"
#include "Features/Dashboard/DashboardSensitivityCard.h"
#include "Features/Common/CustomSliderBar.h"
#include "app/ScriptedStateFixture.h"
#include "support/CommaLocale.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

using testing::SyntheticHand;

constexpr int kCardWidthPixels = 420;

/// Lays a card out at the width of a dashboard column.
template <typename Card>
Card& laidOut(Card& card) {
    // Pending events are handled first, so the height asked for below counts rows that were just
    // shown or hidden.
    QCoreApplication::processEvents();  // rows shown or hidden since the last time
    // A card whose heightForWidth returns zero or less falls back to its size hint's height.
    card.resize(kCardWidthPixels, card.heightForWidth(kCardWidthPixels) > 0 ? card.heightForWidth(kCardWidthPixels)
                                                                              : card.sizeHint().height());
    card.show();
    // A second pass lets the layout settle after the card is shown.
    QCoreApplication::processEvents();
    return card;
}

/// The x on a slider where a press gives `value`.
double sliderX(const CustomSliderBar& slider, double value) {
    // Maps a value linearly across the slider's width: with a range of 0 to 2 and a 200-px slider,
    // 1.0 gives x = 100.
    return (value - slider.range().lower) / (slider.range().upper - slider.range().lower) * slider.width();
}

/// The lit preset chips' titles.
QStringList litPresets(const DashboardSensitivityCard& card) {
    QStringList lit;
    // Titles are collected in chip order, so the comparison with an expected list is
    // order-sensitive.
    for (ChipButton* chip : card.presetChips()) {
        if (chip->isSelected()) lit << chip->text();
    }
    return lit;
}

class DashboardCardsTests : public ::testing::Test, protected testing::ScriptedStateFixture {};

TEST_F(DashboardCardsTests, SensitivitySliderWritesAndSavesEveryStepOfADrag) {
    DashboardSensitivityCard card(appState(), services());
    laidOut(card);
    testing::renderWidget(card, "dashboard/sensitivity-card");
    CustomSliderBar& slider = *card.slider();
    // The press alone, at 1.0, already writes a value and saves; y = 11 is just a point inside the
    // slider.
    testing::sendMouse(slider, QEvent::MouseButtonPress, {sliderX(slider, 1.0), 11});
    struct Step {
        double value;
        const char* text;
        QStringList lit;
    };
    // A chip lights at its own value and at one step below it (1.10 and 1.15 light "1.15x") but
    // not one step above (1.20); the repeated 1.2 is a move that changes nothing.
    const Step steps[] = {
        {1.05, "1.05x", {}}, {1.1, "1.10x", {"1.15x"}}, {1.15, "1.15x", {"1.15x"}}, {1.2, "1.20x", {}}, {1.2, "1.20x", {}},
    };
    for (const Step& step : steps) {
        testing::sendMouse(slider, QEvent::MouseMove, {sliderX(slider, step.value), 11});
        EXPECT_NEAR(appState().settings().cursorSensitivity, step.value, 1e-9);
        EXPECT_EQ(card.valueText()->text(), step.text);
        EXPECT_EQ(litPresets(card), step.lit) << step.text;
    }
    testing::sendMouse(slider, QEvent::MouseButtonRelease, {sliderX(slider, 1.2), 11}, Qt::NoButton);
    // The press and every move saved once, also the move that changed nothing; the release did not.
    ASSERT_EQ(services().saves.size(), 6u);
    EXPECT_NEAR(services().saves.back().cursorSensitivity, 1.2, 1e-9);
    // The value also reaches the engine's settings, not only the stored settings.
    EXPECT_NEAR(appState().engineSettingsForTesting().cursorSensitivity, 1.2, 1e-9);
}

TEST_F(DashboardCardsTests, PresetChipsLightWithinHalfAStepBelowTheirValueAndSaveOnEveryPress) {
    DashboardSensitivityCard card(appState(), services());
    struct Case {
        int gridStep;  // the value is gridStep × 0.05, as the slider writes it
        QStringList lit;
    };
    const Case cases[] = {
        {14, {"0.7x"}},  {13, {"0.7x"}},  {15, {}},        {23, {"1.15x"}}, {22, {"1.15x"}}, {24, {}},
        {40, {"2.0x"}},  {39, {"2.0x"}},  {41, {}},        {60, {"3.0x"}},  {59, {"3.0x"}},  {61, {}},
        {30, {}},
    };
    for (const Case& c : cases) {
        // The value is built as the slider builds it: 23 × kStep gives the 1.15 that the "1.15x"
        // chip compares against.
        const double value = DashboardSensitivityCard::kStep * c.gridStep;
        appState().editSettings([&](VantoSettings& settings) { settings.cursorSensitivity = value; });
        EXPECT_EQ(litPresets(card), c.lit) << value;
    }
    // Changes made through editSettings only update the chips; no case above produced a save.
    EXPECT_TRUE(services().saves.empty());  // shown, never saved, when changed elsewhere

    ChipButton* chip = card.presetChips()[1];
    chip->click();
    // Pressing a chip that is already lit still writes the value and saves a second time.
    chip->click();  // already lit: written and saved again
    EXPECT_DOUBLE_EQ(appState().settings().cursorSensitivity, 1.15);
    ASSERT_EQ(services().saves.size(), 2u);
    // A lit chip is filled with "171717" and an unlit one with white.
    EXPECT_EQ(chip->look().fill, Color::hex("171717"));
    EXPECT_EQ(card.presetChips()[0]->look().fill, QColor(Qt::white));
}

TEST_F(DashboardCardsTests, AccelerationCheckboxSavesEachClickAndOnlyShowsOtherChanges) {
    DashboardSensitivityCard card(appState(), services());
    QCheckBox& checkbox = *card.accelerationCheckbox();
    EXPECT_TRUE(checkbox.isChecked());
    checkbox.click();
    EXPECT_FALSE(appState().settings().isAdaptiveAcceleration);
    checkbox.click();
    EXPECT_TRUE(appState().settings().isAdaptiveAcceleration);
    ASSERT_EQ(services().saves.size(), 2u);
    EXPECT_FALSE(services().saves[0].isAdaptiveAcceleration);
    EXPECT_TRUE(services().saves[1].isAdaptiveAcceleration);

    // A change made elsewhere updates the checkbox's state but adds no save.
    appState().editSettings([](VantoSettings& settings) { settings.isAdaptiveAcceleration = false; });
    EXPECT_FALSE(checkbox.isChecked());
    EXPECT_EQ(services().saves.size(), 2u);
}

TEST_F(DashboardCardsTests, PointerCardSwitchesThePointerAndEditsItsStyleAndSize) {
    DashboardPointerCard card(appState(), services());
    laidOut(card);
    testing::renderWidget(card, "dashboard/pointer-card");
    // Switching the pointer off hides its style and size rows and saves once.
    card.enabledSwitch()->click();
    EXPECT_FALSE(appState().settings().pointer.isEnabled);
    EXPECT_TRUE(card.styleRow()->isHidden());
    EXPECT_TRUE(card.sizeRow()->isHidden());
    ASSERT_EQ(services().saves.size(), 1u);
    testing::renderWidget(laidOut(card), "dashboard/pointer-card-off");

    appState().editSettings([](VantoSettings& settings) {
        settings.pointer.style = CustomPointerStyle::laserDot;
        // Neither change is saved, because editSettings does not save, so the save count stays at
        // 1 until the switch is pressed again.
        settings.pointer.size = 56;  // above the slider's range: shown as stored
    });
    card.enabledSwitch()->click();
    laidOut(card);
    EXPECT_FALSE(card.styleRow()->isHidden());
    EXPECT_EQ(services().saves.size(), 2u);
    QStringList lit;
    for (ChipButton* chip : card.styleChips()) {
        if (chip->isSelected()) lit << chip->text();
    }
    EXPECT_EQ(lit, QStringList{"Laser Dot"});
    EXPECT_EQ(card.sizeLabel()->text(), "56px");
    // A stored size of 56, above the 16 to 48 range, puts the thumb at the far end: the width
    // minus half the thumb's diameter.
    EXPECT_DOUBLE_EQ(CustomSliderBar::thumbCenter(56, card.sizeSlider()->width(), {16, 48}),
                     card.sizeSlider()->width() - CustomSliderBar::kThumbDiameterPixels / 2);

    // The fourth style chip is the crosshair.
    card.styleChips()[3]->click();
    EXPECT_EQ(appState().settings().pointer.style, CustomPointerStyle::crosshair);
    EXPECT_EQ(services().saves.size(), 3u);

    // The first drag step snaps the size to an even value within 16 to 48, and saves.
    CustomSliderBar& slider = *card.sizeSlider();
    // Only the snapping rules are checked, not an exact size, so the press point is simply about
    // halfway along.
    testing::sendMouse(slider, QEvent::MouseButtonPress, {slider.width() * 0.52, 11});
    const double size = appState().settings().pointer.size;
    EXPECT_GE(size, 16);
    EXPECT_LE(size, 48);
    // An fmod of zero means the size was snapped to an even number.
    EXPECT_DOUBLE_EQ(std::fmod(size, 2.0), 0.0);
    EXPECT_EQ(services().saves.size(), 4u);
    EXPECT_EQ(card.sizeLabel()->text(), DashboardPointerCard::sizeText(size));

    EXPECT_EQ(DashboardPointerCard::sizeText(27.9), "27px");
    // The size text cuts the fraction off rather than rounding: 27.9 gives "27px".
    EXPECT_EQ(DashboardPointerCard::sizeText(28), "28px");
}

TEST_F(DashboardCardsTests, PracticePadCountsEveryClickWithoutSaving) {
    // The card is built without the services, and the test confirms that no save happens.
    DashboardPracticePadCard card(appState());
    laidOut(card);
    EXPECT_EQ(card.countBadge()->text(), "0 Clicks");
    EXPECT_EQ(card.targetButton()->text(), "Pinch Here to Click Target");
    testing::renderWidget(card, "dashboard/practice-card");

    // A real click, as a pinch's synthesized click arrives.
    const QPointF centre = QRectF(card.targetButton()->rect()).center();
    testing::sendMouse(*card.targetButton(), QEvent::MouseButtonPress, centre);
    // A press followed by a release, as a pinch's synthesized click arrives, counts exactly like a
    // programmatic click.
    testing::sendMouse(*card.targetButton(), QEvent::MouseButtonRelease, centre, Qt::NoButton);
    EXPECT_EQ(appState().practiceClickCount(), 1);
    // The badge uses "Clicks" for a count of one as well.
    EXPECT_EQ(card.countBadge()->text(), "1 Clicks");
    EXPECT_EQ(card.targetButton()->text(), "Target Hit! Click Again");
    card.targetButton()->click();
    EXPECT_EQ(card.countBadge()->text(), "2 Clicks");
    EXPECT_TRUE(services().saves.empty());
    testing::renderWidget(card, "dashboard/practice-card-hit");
}

TEST_F(DashboardCardsTests, TelemetryTextsUseADecimalPointWhateverTheLocale) {
    // The process locale is swapped by CommaLocale, and Qt's default locale is set to German, so
    // both would use a comma as the decimal separator.
    testing::CommaLocale comma;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        double value;
        const char* inference;
        const char* latency;
        const char* pill;
    };
    const Case cases[] = {
        {0, "0 FPS", "0.0 ms", "30 FPS \u2022 0.0 ms"},
        {29.6, "30 FPS", "29.6 ms", "30 FPS \u2022 29.6 ms"},
        {12.345, "12 FPS", "12.3 ms", "30 FPS \u2022 12.3 ms"},
        {1234.5, "1234 FPS", "1234.5 ms", "30 FPS \u2022 1234.5 ms"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DashboardMetricsRow::inferenceText(c.value), c.inference);
        EXPECT_EQ(DashboardMetricsRow::latencyText(c.value), c.latency);
        EXPECT_EQ(DashboardLiveCameraCard::latencyText(c.value), c.pill);
    }
    // The default locale is put back so later tests format numbers as usual.
    QLocale::setDefault(QLocale::c());

    // The tiles read the state object: nothing measured yet, then a hand.
    DashboardMetricsRow row(appState());
    laidOut(row);
    // Before any frame is published, the tiles show zeros and "Searching".
    EXPECT_EQ(row.inferenceValue()->text(), "0 FPS");
    EXPECT_EQ(row.latencyValue()->text(), "0.0 ms");
    EXPECT_EQ(row.trackingValue()->text(), "Searching");
    // A published frame with one hand switches the tracking tile to "1 Hand", and a frame without
    // one switches it back.
    publishFrame(SyntheticHand().pointing().build(), TrackingState::tracking);
    EXPECT_EQ(row.trackingValue()->text(), "1 Hand");
    testing::renderWidget(row, "dashboard/metrics-row");
    publishFrame(std::nullopt, TrackingState::noHandDetected);
    EXPECT_EQ(row.trackingValue()->text(), "Searching");
}

TEST_F(DashboardCardsTests, QuickActionsCallWhatTheyName) {
    DashboardQuickActionsCard card(appState(), services());
    laidOut(card);
    testing::renderWidget(card, "dashboard/quick-actions");

    card.calibrateButton()->click();
    EXPECT_TRUE(appState().isCalibrating());
    // While calibrating, the button does not toggle calibration off.
    card.calibrateButton()->click();  // the wizard is already open: nothing changes
    EXPECT_TRUE(appState().isCalibrating());
    appState().setCalibrating(false);  // the wizard closes
    card.calibrateButton()->click();
    EXPECT_TRUE(appState().isCalibrating());
    // Starting calibration never saves the settings.
    EXPECT_TRUE(services().saves.empty());

    card.cameraSkeletonButton()->click();
    EXPECT_TRUE(appState().settings().showCameraPreview);
    // The preview button toggles the setting and saves on each press.
    card.cameraSkeletonButton()->click();
    EXPECT_FALSE(appState().settings().showCameraPreview);
    ASSERT_EQ(services().saves.size(), 2u);
    EXPECT_TRUE(services().saves[0].showCameraPreview);
    EXPECT_FALSE(services().saves[1].showCameraPreview);

    card.resetSmoothingButton()->click();
    EXPECT_EQ(services().smoothingResets, 1);
    // Resetting smoothing calls the service once and adds no settings save.
    EXPECT_EQ(services().saves.size(), 2u);

    // The three buttons share the row's width.
    EXPECT_EQ(card.calibrateButton()->width(), card.resetSmoothingButton()->width());
    EXPECT_EQ(card.cameraSkeletonButton()->width(), card.resetSmoothingButton()->width());
}

}  // namespace
}  // namespace vanto
