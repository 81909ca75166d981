#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QPointer>

#include "Features/Common/PlainButton.h"
#include "Features/Pointer/PointerOverlayView.h"
#include "Features/Pointer/PointerViewModel.h"
#include "Features/Settings/Components/PointerStudioPreview.h"
#include "app/ScreenTestSupport.h"

namespace vanto {
namespace {

/// Delayed tasks held until the test runs them, dropped like the event loop's once their context is gone.
struct ManualScheduler {
    struct Task {
        int delayMs;
        QPointer<QObject> context;
        std::function<void()> run;
    };
    std::vector<Task> tasks;

    PointerStudioPreview::Scheduler scheduler() {
        return [this](int delayMs, QObject* context, std::function<void()> task) {
            tasks.push_back({delayMs, context, std::move(task)});
        };
    }
    void runNext() {
        Task task = tasks.front();
        tasks.erase(tasks.begin());
        if (task.context) task.run();
    }
};

class PointerStudioPreviewTests : public ::testing::Test, protected testing::ScreenFixture {};

TEST_F(PointerStudioPreviewTests, DrawsThePublishedPointerSettingsWhetherTheOverlayIsOnOrNot) {
    appState().editSettings([](VantoSettings& settings) {
        settings.pointer.isEnabled = false;
        settings.pointer.theme = PointerTheme::electricCyan;
    });
    PointerStudioPreview preview(appState());
    EXPECT_EQ(preview.model().settings(), appState().settings().pointer);

    appState().editSettings([](VantoSettings& settings) {
        settings.pointer.theme = PointerTheme::sunsetOrange;
        settings.pointer.size = 48;
    });
    EXPECT_EQ(preview.model().settings(), appState().settings().pointer);
    EXPECT_EQ(preview.pointerView()->width(), qRound(48 * PointerOverlayView::kFrameRatio));

    preview.resize(720, preview.sizeHint().height());
    const QImage image = testing::renderWidget(preview, "settings/settings-pointer-preview");
    const QRect stage = preview.stage()->geometry();
    EXPECT_EQ(stage.height(), PointerStudioPreview::kStageHeightPixels);
    // The pointer sits in the stage's centre, drawn in the theme colour (at the pointer's opacity).
    EXPECT_EQ(preview.pointerView()->geometry().center(), QRect(QPoint(), stage.size()).center());
    const QColor centre = image.pixelColor((preview.pointerView()->geometry().center() + stage.topLeft()) * 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.blue(), 30);
    // The horizontal grid line ends at x = 340 however wide the stage is.
    const auto stagePixel = [&](int x, int y) { return image.pixelColor((stage.topLeft() + QPoint(x, y)) * 2); };
    EXPECT_NE(stagePixel(330, 75).rgb(), stagePixel(330, 60).rgb());
    EXPECT_EQ(stagePixel(600, 75).rgb(), stagePixel(600, 60).rgb());
}

TEST_F(PointerStudioPreviewTests, SimulatedClickPinchesRipplesAndReleasesEachPressOnItsOwnTime) {
    ManualScheduler scheduler;
    const VantoSettings before = appState().settings();
    auto preview = std::make_unique<PointerStudioPreview>(appState(), nullptr, scheduler.scheduler());
    PointerViewModel& model = preview->model();

    preview->simulateButton()->click();
    EXPECT_TRUE(model.isPinched());
    EXPECT_EQ(model.rippleOpacity(), PointerViewModel::kRippleStartOpacity);
    preview->pointerView()->pinchAnimation().setCurrentTime(preview->pointerView()->pinchAnimation().duration());
    EXPECT_DOUBLE_EQ(preview->pointerView()->displayedScale(), PointerOverlayView::kPinchedScale);
    model.rippleAnimation().setCurrentTime(100);
    preview->resize(720, preview->sizeHint().height());
    testing::renderWidget(*preview, "settings/settings-pointer-preview-click");
    model.rippleAnimation().setCurrentTime(200);  // the ring is on its way out when the second press comes
    preview->simulateButton()->click();
    EXPECT_EQ(model.rippleScale(), PointerViewModel::kRippleStartScale);  // the ripple starts again
    ASSERT_EQ(scheduler.tasks.size(), 2u);
    EXPECT_EQ(scheduler.tasks[0].delayMs, PointerStudioPreview::kReleaseDelayMs);
    EXPECT_EQ(scheduler.tasks[0].context, preview.get());

    scheduler.runNext();  // 0.22 s after the first press
    EXPECT_FALSE(model.isPinched());
    EXPECT_EQ(appState().settings(), before);  // no setting written
    EXPECT_TRUE(services().saves.empty());

    // The second release is tied to the preview: once the tab is gone, nothing runs.
    preview.reset();
    EXPECT_EQ(scheduler.tasks[0].context, nullptr);
    scheduler.runNext();
}

}  // namespace
}  // namespace vanto
