// The dashboard over a replayed camera and the real hand-pose service: the live card shows the
// camera's picture with the detected hand's skeleton on it.
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

#include "Features/Dashboard/DashboardLiveCameraCard.h"
#include "Features/Dashboard/DashboardView.h"
#include "Vision/HandPoseDetector.h"
#include "app/App/ReplayedTrackingFixture.h"
#include "app/ScreenTestSupport.h"
#include "support/RecordingInput.h"

namespace vanto {
namespace {

using J = HandJointName;

class DashboardReplayTests : public testing::ReplayedTrackingFixture {
protected:
    /// A landscape camera picture: the photo of a pointing hand on a wall of its own colour.
    std::filesystem::path landscapePhotoFolder() {
        const auto photo = std::filesystem::path(VANTO_CACHE_DIR) / "photos" / "nocurl.jpg";
        EXPECT_TRUE(std::filesystem::exists(photo)) << "scripts/setup fetches the photos";
        const QImage hand(QString::fromStdString(photo.string()));
        QImage frame(960, 540, QImage::Format_RGB32);
        frame.fill(hand.pixelColor(4, 4));
        QPainter painter(&frame);
        const QImage scaled = hand.scaledToHeight(frame.height(), Qt::SmoothTransformation);
        painter.drawImage((frame.width() - scaled.width()) / 2, 0, scaled);
        painter.end();
        const auto folder = directory_ / "landscape";
        std::filesystem::create_directories(folder);
        frame.save(QString::fromStdString((folder / "hand.png").string()));
        return folder;
    }

    testing::RecordingInput input_;
};

TEST_F(DashboardReplayTests, LiveCardShowsTheCameraPictureWithTheSkeletonOnTheHand) {
    AppLifecycleManager& manager = start(makeNeuralHandPoseDetector(defaultModelDirectory()), landscapePhotoFolder());
    ASSERT_TRUE(eventually([&] { return manager.primaryHand().has_value(); }));

    testing::FakeScreenServices services;
    auto frames = [this] { return camera_->latestPreviewFrame(); };
    DashboardView view(manager, services, nullptr, frames);
    view.resize(1000, 760);
    view.show();
    DashboardLiveCameraCard& card = *view.liveCameraCard();
    ASSERT_TRUE(eventually([&] { return card.feed()->frameSize().isValid(); }));
    waitForFrames(2);
    EXPECT_TRUE(card.feed()->isVisible());
    EXPECT_TRUE(card.showsSkeleton());
    EXPECT_TRUE(card.showsReticle());
    EXPECT_NEAR(card.frameAspect(), 16.0 / 9.0, 1e-9);
    EXPECT_EQ(card.handStatus()->text(), "Hand Locked");
    EXPECT_EQ(card.posePillText(), "1 Finger (Pointer)");

    // The index fingertip is drawn on the picture's fingertip: a skin-coloured pixel of the
    // mirrored picture as the card shows it (under the overlay), not the wall around it.
    testing::renderWidget(card, "dashboard/live-card-replay");
    const QImage picture = card.feed()->picture();
    const double ratio = picture.devicePixelRatio();
    ASSERT_EQ(picture.size(), card.feed()->size() * ratio);
    const HandJoint tip = *(*manager.primaryHand())[J::indexTip];
    const QPointF drawn = DashboardLiveCameraCard::point(tip, card.stackRect().size(), card.frameAspect());
    const QColor wall = picture.pixelColor(qRound(20 * ratio), picture.height() - qRound(20 * ratio));
    const QColor atTip = picture.pixelColor(((drawn + QPointF(0, 4)) * ratio).toPoint());  // just below the tip
    EXPECT_GT(std::abs(atTip.red() - wall.red()) + std::abs(atTip.green() - wall.green()) +
                  std::abs(atTip.blue() - wall.blue()),
              40);

    auto* scroll = view.findChild<QScrollArea*>();
    QWidget* page = scroll->widget();
    page->resize(scroll->viewport()->width(), page->layout()->totalHeightForWidth(scroll->viewport()->width()));
    testing::renderWidget(*page, "dashboard/tracking-hand");
}

}  // namespace
}  // namespace vanto
