#include <gtest/gtest.h>

#include <filesystem>

#include <QPainter>
#include <QPainterPath>

#include "Features/CameraPreview/CameraPreviewView.h"
#include "Features/CameraPreview/CameraVideoFeedView.h"
#include "Features/Common/Color.h"
#include "app/ShellTestSupport.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

HandJoint joint(HandJointName name, double x, double y, float confidence = 0.9f) {
    return HandJoint{name, x, y, confidence};
}

TEST(CameraPreviewViewTests, PlacesJointsRegionAndBonesOnTheCanvasWithoutMirroring) {
    const QSizeF canvas(268, 240);
    EXPECT_EQ(CameraPreviewView::jointPosition(joint(HandJointName::wrist, 0.25, 0.75), canvas), QPointF(67, 60));
    EXPECT_EQ(CameraPreviewView::activeRegionRect(VantoSettings{}, canvas),
              QRectF(QPointF(40.2, 36), QPointF(227.8, 204)));

    HandSkeleton twoJoints;
    twoJoints.joints.insert(joint(HandJointName::wrist, 0.5, 0.0));
    twoJoints.joints.insert(joint(HandJointName::indexTip, 0.5, 1.0));
    const auto single = CameraPreviewView::boneSegments(twoJoints, canvas);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0], QLineF(134, 240, 134, 0));

    HandSkeleton ring;
    ring.joints.insert(joint(HandJointName::ringMCP, 0.1, 0.1));
    ring.joints.insert(joint(HandJointName::ringDIP, 0.3, 0.3));
    ring.joints.insert(joint(HandJointName::ringTip, 0.4, 0.4));
    const auto bones = CameraPreviewView::boneSegments(ring, {100, 100});
    ASSERT_EQ(bones.size(), 2u);  // MCP to DIP over the missing PIP, then DIP to tip; the palm line has one joint
    EXPECT_EQ(bones[0], QLineF(10, 90, 30, 70));

    EXPECT_EQ(CameraPreviewView::jointColor(joint(HandJointName::wrist, 0, 0, 0.71f)), Color::systemGreen());
    EXPECT_EQ(CameraPreviewView::jointColor(joint(HandJointName::wrist, 0, 0, 0.7f)), Color::systemOrange());
}

class CameraPanelTests : public ::testing::Test, protected testing::ShellFixture {};

TEST_F(CameraPanelTests, ShowsTheTrackedHandOrThePlaceholder) {
    CameraPreviewView view(appState());
    view.setFixedWidth(300);
    view.adjustSize();
    testing::renderWidget(view, "camera/preview-no-hand");
    EXPECT_EQ(view.canvas()->height(), 240);

    // The skeleton of a pointing hand, as the panel draws it.
    QImage canvas(268 * 2, 240 * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.scale(2, 2);
    const HandSkeleton hand = testing::SyntheticHand().pointing().at(0.45, 0.2).confidence(0.9f).build();
    SkeletonPicture skeleton;
    CameraPreviewView::paintCanvas(painter, skeleton, {268, 240}, appState().settings(), hand);
    painter.end();
    testing::saveScreenshot(canvas, "camera/preview-pointing-hand");
    const QPointF wrist = CameraPreviewView::jointPosition(*hand[HandJointName::wrist], {268, 240});
    EXPECT_EQ(canvas.pixelColor(qRound(wrist.x() * 2), qRound(wrist.y() * 2)), Color::systemGreen());
}

TEST(CameraVideoFeedViewTests, ShowsTheNewestFrameMirroredAndAspectFilled) {
    testing::widgetApplication();
    // A 4 × 2 frame: left half red, right half blue.
    PixelBuffer frame = PixelBuffer::filled(4, 2, 0, 0, 255);
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(*frame.pixels);
    for (int y = 0; y < 2; ++y) {
        for (int x = 2; x < 4; ++x) {
            std::uint8_t* pixel = pixels->data() + y * 16 + x * 4;
            pixel[0] = 255;
            pixel[2] = 0;
        }
    }
    frame.pixels = pixels;
    std::optional<PreviewFrame> latest;
    int reads = 0;
    CameraVideoFeedView view(
        [&] {
            ++reads;
            return latest;
        },
        nullptr);
    EXPECT_FALSE(view.refreshFrame());  // no frame yet
    latest = PreviewFrame{frame, 1};
    EXPECT_TRUE(view.refreshFrame());
    EXPECT_FALSE(view.refreshFrame());  // the same frame is not taken twice
    EXPECT_EQ(view.frameSize(), QSize(4, 2));
    EXPECT_TRUE(view.picture().isNull());  // made when painted

    view.resize(200, 200);
    const QImage drawn = testing::renderWidget(view, "camera/feed-mirrored");
    EXPECT_EQ(drawn.pixelColor(20, 200).blue(), 255);   // the user's right is on the right of the picture
    EXPECT_EQ(drawn.pixelColor(380, 200).red(), 255);
    EXPECT_EQ(view.picture().size(), QSize(400, 400));  // the device's pixels, drawn one for one
    EXPECT_EQ(CameraVideoFeedView::aspectFillRect({640, 480}, {300, 300}), QRectF(-50, 0, 400, 300));
    EXPECT_EQ(CameraVideoFeedView::aspectFillRect({1280, 720}, {400, 300}), QRectF(-66.66666666666666, 0, 533.3333333333334, 300));
}

TEST(CameraVideoFeedViewTests, RoundedCornersShowWhatLiesBeneath) {
    testing::widgetApplication();
    std::optional<PreviewFrame> latest = PreviewFrame{PixelBuffer::filled(160, 90, 0, 0, 255), 1};
    CameraVideoFeedView view([&] { return latest; }, nullptr);
    view.setCornerRadius(12);
    ASSERT_TRUE(view.refreshFrame());
    view.resize(160, 90);
    const QImage drawn = testing::renderWidget(view, "camera/feed-rounded", Qt::white);
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(Qt::white));  // outside the corner's curve
    EXPECT_EQ(drawn.pixelColor(160, 90), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(1, 90), QColor(Qt::red));   // the edge between the corners is the picture's
}

/// A BGRA frame of `size` made from an image.
PixelBuffer pixelBufferOf(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(argb.constBits(), argb.constBits() + argb.sizeInBytes());
    return PixelBuffer{argb.width(), argb.height(), static_cast<std::size_t>(argb.bytesPerLine()), std::move(pixels)};
}

/// How the view drew a frame before it sampled frames itself: a full-size mirrored copy, smoothly
/// scaled through a rounded shape.
QImage referencePicture(const QImage& frame, QSize view, double radius, double ratio) {
    QImage image(view * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QImage mirrored = frame.mirrored(true, false);
    const QRectF target = CameraVideoFeedView::aspectFillRect(mirrored.size(), QSizeF(view));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(view)), radius, radius);
    QBrush brush(mirrored);
    brush.setTransform(QTransform::fromTranslate(target.x(), target.y())
                           .scale(target.width() / mirrored.width(), target.height() / mirrored.height()));
    painter.fillPath(shape, brush);
    return image;
}

// The sampled picture looks like the smoothly scaled one: a photo whose top-left corner is marked
// red, in frames of several shapes, shrunk and enlarged. The mark lands top right (mirrored), the
// picture fills the view (cut equally on both sides) and the rounded corners show the background.
TEST(CameraVideoFeedViewTests, SampledPictureMatchesTheSmoothlyScaledFrame) {
    testing::widgetApplication();
    QImage photo(QString::fromStdString((std::filesystem::path(VANTO_CACHE_DIR) / "photos" / "nocurl.jpg").string()));
    ASSERT_FALSE(photo.isNull());
    struct Case {
        QSize frame, view;
        const char* name;
    };
    const Case cases[] = {
        {{1280, 720}, {480, 270}, "wide-frame-wide-view"},
        {{1280, 720}, {300, 300}, "wide-frame-square-view"},
        {{640, 480}, {480, 270}, "4x3-frame-wide-view"},
        {{480, 640}, {480, 270}, "3x4-frame-wide-view"},
        {{320, 180}, {640, 360}, "small-frame-enlarged"},
        // Views drawn at twice their size: frame pixels averaged in pairs, as on the dashboard.
        {{1280, 720}, {320, 180}, "wide-frame-halved"},
        {{1280, 720}, {284, 160}, "wide-frame-dashboard-card"},
        {{1281, 721}, {283, 161}, "odd-frame-odd-view"},
    };
    constexpr double kRadius = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage frame = photo.scaled(c.frame, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32);
        const int mark = c.frame.height() / 5;
        QPainter(&frame).fillRect(0, 0, mark, mark, Qt::red);
        std::optional<PreviewFrame> latest = PreviewFrame{pixelBufferOf(frame), 1};
        CameraVideoFeedView view([&] { return latest; }, nullptr);
        view.setCornerRadius(kRadius);
        view.resize(c.view);
        ASSERT_TRUE(view.refreshFrame());
        const QImage drawn = testing::renderWidget(view, std::string("camera/feed-sampled-") + c.name);
        const QImage reference = referencePicture(frame, c.view, kRadius, 2);
        testing::saveScreenshot(reference, std::string("camera/feed-smooth-") + c.name);
        ASSERT_EQ(drawn.size(), reference.size());

        long difference = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor a = drawn.pixelColor(x, y), b = reference.pixelColor(x, y);
                difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            }
        }
        EXPECT_LT(static_cast<double>(difference) / (drawn.width() * drawn.height() * 3), 4.0);

        // The mark, where the frame's top-left corner is shown: on the right, at the top.
        const QRectF shown = CameraVideoFeedView::aspectFillRect(QSizeF(c.frame), QSizeF(c.view));
        const double scale = shown.width() / c.frame.width();
        const QPointF markCentre(shown.right() - mark * scale / 2, shown.top() + mark * scale / 2);
        if (QRectF(QPointF(0, 0), QSizeF(c.view)).adjusted(kRadius, kRadius, -kRadius, -kRadius).contains(markCentre)) {
            EXPECT_EQ(testing::pixelAt(drawn, markCentre), QColor(Qt::red));
            EXPECT_EQ(testing::pixelAt(reference, markCentre), QColor(Qt::red));
        }
        // Outside the corners' curves, the background; along the edges, the picture.
        for (const QPointF corner : {QPointF(0.5, 0.5), QPointF(c.view.width() - 0.5, c.view.height() - 0.5)}) {
            EXPECT_EQ(testing::pixelAt(drawn, corner), QColor(Qt::white));
        }
        EXPECT_NE(testing::pixelAt(drawn, QPointF(0.5, c.view.height() / 2.0)), QColor(Qt::white));
    }
}

}  // namespace
}  // namespace vanto
