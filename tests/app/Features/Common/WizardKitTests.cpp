/*
 * Checks the wizard building blocks: WizardStepModel's clamped step moves and its change signal,
 * StepIndicator's capsule colours, PullDownButton's size and menu callback, TextBlock's centring,
 * and WizardFooter driving the model. The footer test connects its own relabelling slot to the
 * model's signal, as an owner would, so the primary button's title always follows the current
 * step.
 */
#include <gtest/gtest.h>

#include <string>

#include <QAction>
#include <QMenu>

#include "Features/Common/Color.h"
#include "Features/Common/PullDownButton.h"
#include "Features/Common/StepIndicator.h"
#include "Features/Common/Text.h"
#include "Features/Common/WizardParts.h"
#include "Features/Common/WizardStepModel.h"
#include "app/WidgetTestSupport.h"

namespace vanto {
namespace {

using testing::pixelAt;

TEST(WizardKitTests, StepsMoveOneAtATimeWithinTheirRange) {
    // "+" is a press of the forward button, "-" of the back button.
    struct Case {
        std::string presses;
        int step;
    };
    // A 7-step model starts at 1 and is held between 1 and 7: "+++++++---------+" goes up to 7 (6
    // moves, one press ignored), back down to 1 (6 moves, three ignored), then forward to 2.
    const Case cases[] = {
        {"", 1},        {"-", 1},          {"---", 1},       {"+", 2},         {"++++++", 7},
        {"+++++++", 7}, {"++++++++++", 7}, {"++++++-", 6},   {"+-+-+", 2},     {"+++++++---------+", 2},
    };
    for (const Case& c : cases) {
        WizardStepModel model(7);
        int changes = 0;
        // Signals are counted separately from the moves seen in currentStep, so a press that is
        // clamped and still emits shows up as a mismatch.
        QObject::connect(&model, &WizardStepModel::currentStepChanged, [&] { ++changes; });
        int moves = 0;
        int previous = model.currentStep();
        for (char press : c.presses) {
            if (press == '+') model.nextStep();
            else model.previousStep();
            if (model.currentStep() != previous) ++moves;
            previous = model.currentStep();
        }
        EXPECT_EQ(model.currentStep(), c.step) << c.presses;
        EXPECT_EQ(model.isLastStep(), c.step == 7) << c.presses;
        EXPECT_EQ(changes, moves) << "a press that changes nothing announces nothing: " << c.presses;
    }
}

TEST(WizardKitTests, StepIndicatorDarkensTheStepsUpToTheCurrentOne) {
    testing::widgetApplication();
    StepIndicator indicator(7, 4);
    // Seven 40-px capsules with six 6-px gaps make 316 px, so capsule n starts at (n − 1) × 46 and
    // its middle is 20 px further on.
    indicator.resize(7 * 40 + 6 * 6, 4);
    indicator.setCurrentStep(3);
    const QImage image = testing::renderWidget(indicator, "common/step-indicator-3-of-7");
    for (int n = 1; n <= 7; ++n) {
        const QPointF middle((n - 1) * 46 + 20, 2);
        // Capsules up to and including the current step use the ink colour; later ones use the
        // hairline colour.
        EXPECT_EQ(pixelAt(image, middle).rgb(), Color::hex(n <= 3 ? palette::ink : palette::hairline).rgb()) << n;
    }
    // The gaps between the capsules stay clear.
    EXPECT_EQ(pixelAt(image, {43, 2}).rgb(), QColor(Qt::white).rgb());
}

TEST(WizardKitTests, PullDownShowsOnlyItsTitleAndReportsTheChosenItem) {
    testing::widgetApplication();
    std::vector<int> chosen;
    PullDownLook look;
    look.textColor = Color::hex("555555");
    look.symbolColor = Color::hex("888888");
    PullDownButton button("Left Click", look, {"Point & Glide Cursor", "Left Click", "No Action"},
                          [&](int index) { chosen.push_back(index); });
    // The size hint is what the width check below measures, so the button is resized to it before
    // rendering.
    button.resize(button.sizeHint());
    const QImage image = testing::renderWidget(button, "common/pull-down");
    // Title, then the symbol at the trailing end; no bezel around them.
    EXPECT_EQ(pixelAt(image, {0.5, 0.5}).rgb(), QColor(Qt::white).rgb());
    // Title, spacing and symbol, with room on each side where the focus ring is drawn.
    const int titleWidth = QFontMetrics(look.textStyle.font()).horizontalAdvance("Left Click");
    // The expected width is the title's advance plus fixed room for spacing and symbol, plus the
    // focus ring's room on both sides.
    EXPECT_EQ(button.width(), titleWidth + 4 + 9 + 2 * PullDownButton::kRingRoomHorizontal);

    const QList<QAction*> items = button.menu()->actions();
    ASSERT_EQ(items.size(), 3);
    // No item is checked, even the one whose text matches the title.
    for (QAction* item : items) EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(items[0]->iconText(), "Point & Glide Cursor");  // shown as written, not as a mnemonic
    items[2]->trigger();
    items[1]->trigger();
    // The callback receives item indices in the order they were triggered, with no de-duplication
    // or sorting.
    EXPECT_EQ(chosen, (std::vector<int>{2, 1}));
    EXPECT_EQ(button.text(), "Left Click");  // the owner decides what the title says
}

TEST(WizardKitTests, CentredParagraphsCentreEachLine) {
    testing::widgetApplication();
    TextBlock block("Short line", TextStyle::regular(13), Color::hex(palette::ink));
    // The height comes from heightForWidth(300), so the whole wrapped text fits in the rendered
    // image.
    block.resize(300, block.heightForWidth(300));
    const int textWidth = QFontMetrics(block.font()).horizontalAdvance("Short line");
    // Samples every half pixel over the block's full height within [fromX, toX) and reports true
    // at the first non-white pixel.
    auto inkAt = [&](const QImage& image, double fromX, double toX) {
        for (double x = fromX; x < toX; x += 0.5) {
            for (double y = 0; y < block.height(); y += 0.5) {
                if (pixelAt(image, {x, y}).rgb() != QColor(Qt::white).rgb()) return true;
            }
        }
        return false;
    };
    const QImage leading = testing::renderWidget(block);
    // With the default alignment the text starts at the leading edge, so ink shows within the
    // first 10 px.
    EXPECT_TRUE(inkAt(leading, 0, 10));
    block.setAlignment(Qt::AlignHCenter);
    const QImage centred = testing::renderWidget(block, "common/text-block-centred");
    // The empty margin on each side is half the unused width: for a 70-px text in 300 px it is
    // 115.
    const double margin = (300 - textWidth) / 2.0;
    // The 2-px allowance on each side covers anti-aliasing and rounding at the glyphs' edges.
    EXPECT_FALSE(inkAt(centred, 0, margin - 2));
    EXPECT_FALSE(inkAt(centred, 300 - margin + 2, 300));
    EXPECT_TRUE(inkAt(centred, margin, 300 - margin));
}

TEST(WizardKitTests, FooterHidesBackOnTheFirstStepAndFinishesOnTheLast) {
    testing::widgetApplication();
    WizardStepModel model(3);
    int finished = 0;
    WizardFooter footer("Back", model, [&] { ++finished; });
    // The primary title depends only on isLastStep, so "Done" appears as soon as step 3 is
    // reached.
    auto show = [&] { footer.showStep(model.isLastStep() ? "Done" : "Next", WizardFooter::primaryLook(Qt::black, 16)); };
    QObject::connect(&model, &WizardStepModel::currentStepChanged, show);
    // The model emits nothing when it is built, so the first step is shown by hand.
    show();
    EXPECT_TRUE(footer.backButton()->isHidden());
    // On a step that is not the last, the primary button advances the model instead of finishing.
    footer.primaryButton()->click();
    EXPECT_EQ(model.currentStep(), 2);
    EXPECT_FALSE(footer.backButton()->isHidden());
    footer.backButton()->click();
    EXPECT_EQ(model.currentStep(), 1);
    footer.primaryButton()->click();
    footer.primaryButton()->click();
    EXPECT_EQ(footer.primaryButton()->text(), "Done");
    // Reaching the last step only relabels the button; the finish callback has not run.
    EXPECT_EQ(finished, 0);
    // A click on the last step calls the finish callback once and leaves the model on step 3.
    footer.primaryButton()->click();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(model.currentStep(), 3);
}

}  // namespace
}  // namespace vanto
