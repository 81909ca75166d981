/*
 * Walks the seven-step onboarding window through its footer buttons and checks each step's title,
 * buttons and tints against the shared app state. The camera step sends one request through the
 * recording services and shows the answer once the posted reply is delivered. The accessibility
 * and hand steps only read published state. The last button turns tracking on, saves once, starts
 * a session and closes the window through the presented flag.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/ProminentButton.h"
#include "Features/Common/StepIndicator.h"
#include "Features/Common/SymbolView.h"
#include "Features/Common/Text.h"
#include "Features/Common/WizardParts.h"
#include "Features/Onboarding/OnboardingView.h"
#include "Features/Onboarding/OnboardingViewModel.h"
#include "app/ScreenTestSupport.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

class OnboardingViewTests : public ::testing::Test, protected testing::ScreenFixture {
protected:
    // Built and shown on first use. The binding lets the view close itself by writing false into
    // isPresented_.
    OnboardingView& walkthrough() {
        if (!walkthrough_) {
            walkthrough_ = std::make_unique<OnboardingView>(appState(), services(), Binding<bool>::to(isPresented_));
            walkthrough_->show();
        }
        return *walkthrough_;
    }
    // Moves forward only. If the view is already at or past the step, nothing is clicked.
    void goToStep(int step) {
        while (walkthrough().viewModel().currentStep() < step) walkthrough().footer()->primaryButton()->click();
    }
    // findChild returns null when the step has no StepTitle label, and this dereferences it.
    QString stepTitle() { return walkthrough().currentStepView()->findChild<QLabel*>("StepTitle")->text(); }

    // Written by the view through its binding. It stays true until the final button closes the
    // walkthrough.
    bool isPresented_ = true;
    std::unique_ptr<OnboardingView> walkthrough_;
};

TEST_F(OnboardingViewTests, WalksSevenScreensForwardAndBack) {
    struct Screen {
        const char* title;
        const char* picture;
    };
    const Screen screens[] = {
        {"Welcome to Vanto", "onboarding/step-1-welcome"},
        {"Camera Permission", "onboarding/step-2-camera"},
        {"Accessibility Privileges", "onboarding/step-3-accessibility"},
        {"Hand Positioning", "onboarding/step-4-hand-positioning"},
        {"Cursor Mapping", "onboarding/step-5-cursor-mapping"},
        {"Essential Gestures", "onboarding/step-6-essential-gestures"},
        {"You're All Set!", "onboarding/step-7-ready"},
    };
    // Fixed window size of 520 by 440.
    EXPECT_EQ(walkthrough().size(), QSize(520, 440));
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(walkthrough().viewModel().currentStep(), n);
        EXPECT_EQ(walkthrough().progressIndicator()->currentStep(), n);
        EXPECT_EQ(stepTitle(), screens[n - 1].title);
        // Nothing of the step is cut: its text has all the height it needs at the width it has.
        if (auto* body = walkthrough().currentStepView()->findChild<TextBlock*>("StepBody")) {
            // Checked only on steps that have a StepBody block.
            EXPECT_GE(body->height(), body->heightForWidth(body->width()));
        }
        // Step 1 has no back button.
        EXPECT_EQ(walkthrough().footer()->backButton()->isVisible(), n >= 2);
        const PlainButton& primary = *walkthrough().footer()->primaryButton();
        // Only the last step, 7, uses the green Start Using Vanto button with the wider padding of
        // 20.
        EXPECT_EQ(primary.text(), n == 7 ? "Start Using Vanto" : "Continue");
        EXPECT_EQ(primary.look().fill, n == 7 ? Color::systemGreen() : Color::hex(palette::ink));
        EXPECT_EQ(primary.look().paddingHorizontal, n == 7 ? 20 : 18);
        testing::renderWidget(walkthrough(), screens[n - 1].picture);
        // The primary button is not clicked on step 7, because that would finish the walkthrough.
        if (n < 7) walkthrough().footer()->primaryButton()->click();
    }
    // Goes back from 7 down to 1 with the back button.
    for (int n = 6; n >= 1; --n) {
        walkthrough().footer()->backButton()->click();
        EXPECT_EQ(walkthrough().viewModel().currentStep(), n);
    }
    EXPECT_FALSE(walkthrough().footer()->backButton()->isVisible());
    // Passing the permission screens asks for nothing; nothing is saved on the way.
    EXPECT_EQ(services().cameraRequests, 0);
    EXPECT_TRUE(services().saves.empty());
    EXPECT_TRUE(isPresented_);
}

TEST_F(OnboardingViewTests, CameraScreenShowsTheAnswerOfItsRequest) {
    // The answer of each press becomes the published flag; a refusal opens the camera help page.
    struct Case {
        const char* name;
        CameraAuthorizationStatus status;
        bool answer;
        const char* title;
        int helpPagesOpened;
    };
    const Case cases[] = {
        {"granted already", CameraAuthorizationStatus::authorized, true, "Camera Access Granted", 0},
        {"allowed now", CameraAuthorizationStatus::notDetermined, true, "Camera Access Granted", 0},
        {"no camera", CameraAuthorizationStatus::notDetermined, false, "Enable Camera Access", 1},
        {"denied", CameraAuthorizationStatus::denied, false, "Enable Camera Access", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh walkthrough for each case, so every request starts on a new camera step.
        walkthrough_.reset();
        appState().setCameraAuthorized(!c.answer);  // the screen shows what the request answers, not before
        services().cameraStatus = c.status;
        services().cameraRequestAnswer = c.answer;
        // Counters are cleared so each case counts only its own request and help pages.
        services().cameraRequests = 0;
        services().cameraSettingsOpened = 0;
        goToStep(2);
        walkthrough().cameraButton()->click();
        EXPECT_EQ(services().cameraRequests, 1);
        // The answer arrives as a posted task (delivered here without running the coordinator's timers).
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(appState().isCameraAuthorized(), c.answer);
        EXPECT_EQ(walkthrough().cameraButton()->text(), c.title);
        const QColor tint = c.answer ? Color::systemGreen() : Color::hex(palette::ink);
        EXPECT_EQ(walkthrough().cameraButton()->tint(), tint);
        EXPECT_EQ(walkthrough().cameraSymbol()->tint(), tint);
        // A refusal opens the help page once, whatever status the camera had before.
        EXPECT_EQ(services().cameraSettingsOpened, c.helpPagesOpened);
        // The answer never moves the walkthrough off step 2.
        EXPECT_EQ(walkthrough().viewModel().currentStep(), 2);
    }
    // Drawn after the last case, the denied one, so the refused look is shown.
    testing::renderWidget(walkthrough(), "onboarding/step-2-camera-refused");
    // Setting the flag directly is enough to redraw the granted look, with no new request.
    appState().setCameraAuthorized(true);
    testing::renderWidget(walkthrough(), "onboarding/step-2-camera-granted");
    EXPECT_TRUE(services().saves.empty());
}

TEST_F(OnboardingViewTests, AccessibilityAndHandScreensFollowThePublishedState) {
    goToStep(3);
    EXPECT_EQ(walkthrough().accessibilityButton()->text(), "Open System Settings");
    EXPECT_EQ(walkthrough().accessibilitySymbol()->tint(), Color::hex(palette::ink));
    walkthrough().accessibilityButton()->click();
    EXPECT_EQ(services().accessibilitySettingsOpened, 1);
    EXPECT_FALSE(appState().isAccessibilityTrusted());  // the walkthrough never writes it

    goToStep(4);
    EXPECT_EQ(walkthrough().handSymbol()->tint(), Color::hex(palette::secondaryText));
    // A single frame with an open palm turns the hand symbol green.
    appState().publishFrameForTesting(testing::SyntheticHand().openPalm().result(1.0));
    EXPECT_EQ(walkthrough().handSymbol()->tint(), Color::systemGreen());
    testing::renderWidget(walkthrough(), "onboarding/step-4-hand-seen");
}

TEST_F(OnboardingViewTests, StartUsingVantoSwitchesTrackingOnSavesStartsAndCloses) {
    struct Case {
        const char* name;
        bool paused;
    };
    // Covers both pause states, because the final button must leave isPaused as it found it.
    for (const Case& c : {Case{"not paused", false}, Case{"paused", true}}) {
        SCOPED_TRACE(c.name);
        walkthrough_.reset();
        // isPresented_ is shared across cases and is reset to true for each one.
        isPresented_ = true;
        services().saves.clear();
        appState().editSettings([&](VantoSettings& settings) {
            settings.isTrackingEnabled = false;
            // Tracking starts off, so turning it on can be seen.
            settings.isPaused = c.paused;
        });
        goToStep(7);
        walkthrough().footer()->primaryButton()->click();

        EXPECT_FALSE(isPresented_);
        EXPECT_TRUE(appState().settings().isTrackingEnabled);
        EXPECT_EQ(appState().settings().isPaused, c.paused);
        EXPECT_TRUE(appState().engineSettingsForTesting().isTrackingEnabled);
        // Exactly one save, and it equals the settings now held.
        ASSERT_EQ(services().saves.size(), 1u);
        EXPECT_TRUE(services().saves.front().isTrackingEnabled);
        EXPECT_EQ(services().saves.front(), appState().settings());
        // A session was started: here the inert camera refuses access, which it then publishes.
        appState().waitForBackgroundWorkForTesting();
        EXPECT_EQ(appState().trackingState(), TrackingState::permissionRequired);
    }
}

}  // namespace
}  // namespace vanto
