/*
 * Tests the seven-step calibration wizard inside a screen fixture that supplies the app state and
 * services, whose saves record each settings save. The fixture builds and shows the wizard lazily.
 * goToStep only clicks the footer's primary button, so tests reach a step the way a user does. The
 * tests cover titles and footer per step, and the hand badge following published frames. They
 * check that sliders write settings live into the app state and engine without saving. Finish
 * saves once and closes, the close button leaves without saving, and the test-click count lives as
 * long as the wizard object.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "Features/Calibration/CalibrationView.h"
#include "Features/Calibration/CalibrationViewModel.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/ProminentButton.h"
#include "Features/Common/StepIndicator.h"
#include "Features/Common/SymbolView.h"
#include "Features/Common/Text.h"
#include "Features/Common/WizardParts.h"
#include "Features/Common/CustomSliderBar.h"
#include "app/ScreenTestSupport.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

class CalibrationViewTests : public ::testing::Test, protected testing::ScreenFixture {
protected:
    /// A wizard as the sheet shows it, laid out at its size.
    CalibrationView& wizard() {
        // Built on first use, so a test can edit settings beforehand; after wizard_ is reset the
        // next call builds a fresh wizard at step 1.
        if (!wizard_) {
            // Binding::to over isPresented_ lets a test see closing as that field turning false.
            wizard_ = std::make_unique<CalibrationView>(appState(), services(), Binding<bool>::to(isPresented_));
            wizard_->show();
        }
        return *wizard_;
    }
    // Moves forward only: asking for a step at or before the current one clicks nothing.
    void goToStep(int step) {
        while (wizard().viewModel().currentStep() < step) wizard().footer()->primaryButton()->click();
    }
    QString stepTitle() { return wizard().currentStepView()->findChild<QLabel*>("StepTitle")->text(); }
    /// Presses a slider at a fraction of its width.
    static void pressAt(CustomSliderBar& slider, double fraction) {
        // Press and release at the same point make a click with no drag; the fraction sets x, and
        // y is held fixed.
        testing::sendMouse(slider, QEvent::MouseButtonPress, {slider.width() * fraction, 11});
        testing::sendMouse(slider, QEvent::MouseButtonRelease, {slider.width() * fraction, 11}, Qt::NoButton);
    }

    // Starts true as for a presented sheet; the wizard writes false through its binding when it
    // closes.
    bool isPresented_ = true;
    std::unique_ptr<CalibrationView> wizard_;
};

TEST_F(CalibrationViewTests, WalksSevenStepsForwardAndBack) {
    struct Step {
        const char* title;
        const char* picture;
    };
    const Step steps[] = {
        {"Position Your Hand", "calibration/step-1-waiting-for-hand"},
        {"Active Interaction Region", "calibration/step-2-region-width"},
        {"Reach Upper-Left", "calibration/step-3-upper-left"},
        {"Reach Lower-Right", "calibration/step-4-lower-right"},
        {"Cursor Sensitivity", "calibration/step-5-sensitivity"},
        {"Pinch-to-Click Test", "calibration/step-6-pinch-test"},
        {"Calibration Complete", "calibration/step-7-complete"},
    };
    EXPECT_EQ(wizard().size(), QSize(580, 500));
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(wizard().viewModel().currentStep(), n);
        EXPECT_EQ(wizard().stepLabel()->text(), QString("Step %1 of 7").arg(n));
        EXPECT_EQ(wizard().stepIndicator()->currentStep(), n);
        EXPECT_EQ(stepTitle(), steps[n - 1].title);
        // Nothing of the step is cut: its text has all the height it needs at the width it has.
        if (auto* body = wizard().currentStepView()->findChild<TextBlock*>("StepBody")) {
            EXPECT_GE(body->height(), body->heightForWidth(body->width()));
        }
        // "Previous" is hidden on step 1 and visible from step 2 on.
        EXPECT_EQ(wizard().footer()->backButton()->isVisible(), n >= 2);
        const PlainButton& primary = *wizard().footer()->primaryButton();
        // Only step 7 shows "Finish" in system green; all others show "Next Step" in ink.
        EXPECT_EQ(primary.text(), n == 7 ? "Finish" : "Next Step");
        EXPECT_EQ(primary.look().fill, n == 7 ? Color::systemGreen() : Color::hex(palette::ink));
        testing::renderWidget(wizard(), steps[n - 1].picture);
        // The last step is not clicked, since Finish would save and close.
        if (n < 7) wizard().footer()->primaryButton()->click();
    }
    // Back down to the first step; "Previous" is gone there.
    for (int n = 6; n >= 1; --n) {
        wizard().footer()->backButton()->click();
        EXPECT_EQ(wizard().viewModel().currentStep(), n);
    }
    EXPECT_FALSE(wizard().footer()->backButton()->isVisible());
    EXPECT_TRUE(isPresented_);
    EXPECT_TRUE(services().saves.empty());
}

TEST_F(CalibrationViewTests, FirstStepFollowsTheTrackedHand) {
    wizard();
    EXPECT_EQ(wizard().statusBadge()->text(), "Waiting for Hand...");
    EXPECT_EQ(wizard().handSymbol()->tint(), Color::hex(palette::secondaryText));
    // A pointing hand turns the badge to "Hand Detected" and the symbol green; an empty
    // noHandDetected result turns it back.
    appState().publishFrameForTesting(testing::SyntheticHand().pointing().result(1.0));
    EXPECT_EQ(wizard().statusBadge()->text(), "Hand Detected");
    EXPECT_EQ(wizard().handSymbol()->tint(), Color::systemGreen());
    testing::renderWidget(wizard(), "calibration/step-1-hand-detected");
    appState().publishFrameForTesting(HandPoseResult::empty(TrackingState::noHandDetected));
    EXPECT_EQ(wizard().statusBadge()->text(), "Waiting for Hand...");
}

TEST_F(CalibrationViewTests, WidthSliderEditsLiveAndStaysInsideThePicture) {
    // The width written never takes the region past the picture's right edge (X + width <= 1).
    struct Case {
        double regionX;
        double pressedAt;  // fraction of the slider's width
        double width;
        const char* label;
    };
    // The cases show the slider running from 0.40 at its left end to 0.90 at its right, with the
    // written width the smaller of that value and 1 − X. For example, X 0.30 pressed at the right
    // end gives min(0.90, 0.70) = 0.70, and the middle gives 0.65.
    const Case cases[] = {
        {0.15, 1.0, 0.85, "Width Coverage: 85%"},  // the right end, capped at 1 - 0.15
        {0.05, 1.0, 0.90, "Width Coverage: 90%"},  // the slider's own end is the lower limit here
        {0.30, 1.0, 0.70, "Width Coverage: 70%"},
        {0.50, 0.9, 0.50, "Width Coverage: 50%"},
        {0.15, 0.0, 0.40, "Width Coverage: 40%"},
        {0.15, 0.5, 0.65, "Width Coverage: 65%"},
    };
    goToStep(2);
    EXPECT_EQ(wizard().widthLabel()->text(), "Width Coverage: 70%");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.regionX);
        SCOPED_TRACE(c.pressedAt);
        // X changes before each press, so every case checks the cap against a new left edge.
        appState().editSettings([&](VantoSettings& settings) { settings.activeRegionX = c.regionX; });
        pressAt(*wizard().widthSlider(), c.pressedAt);
        EXPECT_NEAR(appState().settings().activeRegionWidth, c.width, 1e-9);
        EXPECT_LE(appState().settings().activeRegionX + appState().settings().activeRegionWidth, 1.0);
        // The engine receives the width at once, before any save.
        EXPECT_NEAR(appState().engineSettingsForTesting().activeRegionWidth, c.width, 1e-9);
        EXPECT_EQ(wizard().widthLabel()->text(), c.label);
    }
    EXPECT_TRUE(services().saves.empty());
}

TEST_F(CalibrationViewTests, SensitivitySliderShowsAnyStoredValueAndWritesWithinItsRange) {
    // 3.0 lies above the 2.5 that the slider's right end writes, yet the label shows it. The thumb
    // is expected at the bar's width − 8.
    appState().editSettings([](VantoSettings& settings) { settings.cursorSensitivity = 3.0; });
    goToStep(5);
    EXPECT_EQ(wizard().sensitivityLabel()->text(), "Sensitivity: 3.00x");
    CustomSliderBar& slider = *wizard().sensitivitySlider();
    EXPECT_DOUBLE_EQ(CustomSliderBar::thumbCenter(3.0, slider.width(), slider.range()), slider.width() - 8.0);
    // The middle press writes 1.5, halfway between the left end's 0.5 and the right end's 2.5.
    pressAt(slider, 0.5);
    EXPECT_NEAR(appState().settings().cursorSensitivity, 1.5, 1e-9);
    EXPECT_EQ(wizard().sensitivityLabel()->text(), "Sensitivity: 1.50x");
    pressAt(slider, 1.0);
    EXPECT_EQ(wizard().sensitivityLabel()->text(), "Sensitivity: 2.50x");
    EXPECT_NEAR(appState().engineSettingsForTesting().cursorSensitivity, 2.5, 1e-9);
    EXPECT_TRUE(services().saves.empty());
}

TEST_F(CalibrationViewTests, FinishSavesOnceAndCloses) {
    goToStep(5);
    // The left end writes 0.5, the value the single save at Finish must carry.
    pressAt(*wizard().sensitivitySlider(), 0.0);
    goToStep(7);
    wizard().footer()->primaryButton()->click();
    EXPECT_FALSE(isPresented_);
    ASSERT_EQ(services().saves.size(), 1u);
    EXPECT_EQ(services().saves.front(), appState().settings());
    EXPECT_NEAR(services().saves.front().cursorSensitivity, 0.5, 1e-9);
}

TEST_F(CalibrationViewTests, CloseButtonLeavesWithoutSavingOrUndoing) {
    goToStep(5);
    pressAt(*wizard().sensitivitySlider(), 1.0);
    // Closing keeps the 2.5 already written live; nothing is saved and nothing is reverted.
    wizard().closeButton()->click();
    EXPECT_FALSE(isPresented_);
    EXPECT_TRUE(services().saves.empty());
    EXPECT_NEAR(appState().settings().cursorSensitivity, 2.5, 1e-9);
}

TEST_F(CalibrationViewTests, TestButtonCountsForAsLongAsTheWizardLives) {
    goToStep(6);
    ProminentButton& button = *wizard().testButton();
    EXPECT_EQ(button.text(), "Test Click Target (0)");
    EXPECT_EQ(button.tint(), Color::hex(palette::ink));
    for (int i = 0; i < 3; ++i) button.click();
    EXPECT_EQ(button.text(), "Test Click Target (3)");
    // Two steps back and forward again leave the same button with its count, so the count belongs
    // to the wizard, not to the step's visit.
    wizard().footer()->backButton()->click();
    wizard().footer()->backButton()->click();
    goToStep(6);
    EXPECT_EQ(button.text(), "Test Click Target (3)");

    // A new presentation is a new wizard: step 1, count 0.
    wizard_.reset();
    EXPECT_EQ(wizard().viewModel().currentStep(), 1);
    goToStep(6);
    EXPECT_EQ(wizard().testButton()->text(), "Test Click Target (0)");
}

}  // namespace
}  // namespace vanto
