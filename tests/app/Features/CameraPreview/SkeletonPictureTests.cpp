#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPainter>

#include "Configuration/PointerSettings.h"
#include "Features/CameraPreview/CameraPreviewView.h"
#include "Features/CameraPreview/SkeletonPicture.h"
#include "Features/Common/Color.h"
#include "Features/Dashboard/DashboardLiveCameraCard.h"
#include "app/WidgetTestSupport.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

using testing::SyntheticHand;

/// The live card's stack at the width the card tests use, placed at a fractional offset as a
/// centred stack can be.
const QSizeF kStack(668, 375.75);
const QPointF kStackOffset(0.5, 3.25);
const QColor kPicture(40, 40, 40);

/// The skeleton drawn as QPainter draws it: all bones in one flat-capped pen, then each mark.
void paintWithQPainter(QPainter& painter, const SkeletonShapes& shapes) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(shapes.boneColor, shapes.boneWidth, Qt::SolidLine,
                        shapes.squareBoneEnds ? Qt::SquareCap : Qt::FlatCap, Qt::MiterJoin));
    painter.drawLines(shapes.bones.data(), static_cast<int>(shapes.bones.size()));
    for (const SkeletonShapes::Mark& mark : shapes.marks) {
        if (mark.width > 0) {
            painter.setPen(QPen(mark.color, mark.width));
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark.color);
        }
        painter.drawEllipse(mark.centre, mark.radius, mark.radius);
    }
    painter.restore();
}

/// A picture of the stack (at `ratio` device pixels per pixel) with the skeleton drawn one way or the other.
QImage stackPicture(const SkeletonShapes& shapes, double ratio, bool ownRasterizer) {
    QImage image((QSizeF(kStack.width() + 2, kStack.height() + 8) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kPicture);
    QPainter painter(&image);
    painter.translate(kStackOffset);
    SkeletonPicture picture;
    if (ownRasterizer) picture.paint(painter, shapes);
    else paintWithQPainter(painter, shapes);
    return image;
}

struct Difference {
    double mean = 0;  ///< of the largest channel difference, over the pixels either picture draws on
    int largest = 0;  ///< the largest channel difference anywhere
};

Difference difference(const QImage& a, const QImage& b) {
    Difference result;
    long long total = 0, drawn = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == kPicture.rgb() && q == kPicture.rgb()) continue;
            const int channel = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                          std::abs(qBlue(p) - qBlue(q))});
            result.largest = std::max(result.largest, channel);
            total += channel;
            ++drawn;
        }
    }
    result.mean = drawn ? static_cast<double>(total) / drawn : 0;
    return result;
}

SkeletonShapes cardShapes(const HandSkeleton& hand) {
    return DashboardLiveCameraCard::skeletonShapes(hand, kStack, DashboardLiveCameraCard::kDefaultFrameAspect,
                                                   Color::hex(hexColor(PointerTheme::electricCyan)));
}

// Within these the skeleton looks the same; the wrong drawings below each exceed one of them.
constexpr double kMeanTolerance = 5;
constexpr int kLargestTolerance = 100;

TEST(SkeletonPictureTests, DrawsTheSkeletonsAsQPainterDoesAtEachScale) {
    const HandSkeleton hand = SyntheticHand().extended({Finger::index, Finger::middle}).at(0.45, 0.25).rotated(0.3).build();
    struct Case {
        const char* name;
        SkeletonShapes shapes;
    };
    const Case cases[] = {
        {"card", cardShapes(hand)},
        // Square-ended dark bones, reaching past the joints as QPainter's square caps do.
        {"panel", CameraPreviewView::skeletonShapes(hand, {268, 240})},
    };
    ASSERT_EQ(cases[0].shapes.bones.size(), 23u);  // five chains of four, three across the knuckles
    ASSERT_EQ(cases[0].shapes.marks.size(), 23u);  // 21 joint dots, the reticle's ring and dot
    for (const Case& c : cases) {
        for (const double ratio : {1.0, 2.0, 1.5}) {
            const QImage reference = stackPicture(c.shapes, ratio, false);
            const QImage drawn = stackPicture(c.shapes, ratio, true);
            const std::string name = std::string("skeleton/") + c.name + "-x" + std::to_string(static_cast<int>(ratio * 10));
            testing::saveScreenshot(reference, name + "-qpainter");
            testing::saveScreenshot(drawn, name);
            const Difference d = difference(reference, drawn);
            EXPECT_LE(d.mean, kMeanTolerance) << name;
            EXPECT_LE(d.largest, kLargestTolerance) << name;
        }
    }
}

TEST(SkeletonPictureTests, MisplacedMirroredOrMissizedShapesExceedTheTolerance) {
    const HandSkeleton hand = SyntheticHand().pointing().at(0.5, 0.3).build();
    const SkeletonShapes shapes = cardShapes(hand);
    const QImage reference = stackPicture(shapes, 2, false);
    struct Case {
        const char* name;
        std::function<void(SkeletonShapes&)> change;
    };
    const Case cases[] = {
        {"everything one pixel right",
         [](SkeletonShapes& s) {
             for (QLineF& bone : s.bones) bone.translate(1, 0);
             for (auto& mark : s.marks) mark.centre += QPointF(1, 0);
         }},
        {"one bone mirrored",
         [](SkeletonShapes& s) { s.bones[3] = QLineF(s.bones[3].p2(), s.bones[3].p1()).translated(s.bones[3].dx(), 0); }},
        {"bones a pixel wider", [](SkeletonShapes& s) { s.boneWidth += 1; }},
        {"joint dots a pixel wider", [](SkeletonShapes& s) {
             for (auto& mark : s.marks) {
                 if (mark.width == 0) mark.radius += 0.5;
             }
         }},
        {"reticle ring thinner", [](SkeletonShapes& s) { s.marks[s.marks.size() - 2].width /= 2; }},
        {"one bone missing", [](SkeletonShapes& s) { s.bones.erase(s.bones.begin() + 7); }},
    };
    for (const Case& c : cases) {
        SkeletonShapes wrong = shapes;
        c.change(wrong);
        const Difference d = difference(reference, stackPicture(wrong, 2, true));
        EXPECT_TRUE(d.mean > kMeanTolerance || d.largest > kLargestTolerance)
            << c.name << ": mean " << d.mean << ", largest " << d.largest;
    }
}

TEST(SkeletonPictureTests, PictureCoversTheShapesInDevicePixelsAndNothingForNoShapes) {
    SkeletonShapes shapes;
    shapes.marks.push_back({QPointF(10.25, 20), 3, 0, Qt::red});
    shapes.marks.push_back({QPointF(30, 20), 11, 2, Qt::blue});
    SkeletonPicture picture;
    picture.render(shapes, QTransform::fromTranslate(0.5, 0).scale(2, 2));
    // Across: the disc's left edge at 2 × (10.25 − 3) + 0.5 = 15, the ring's right edge at 2 × 42 + 0.5.
    EXPECT_EQ(picture.origin(), QPoint(15, 16));
    EXPECT_EQ(picture.image().size(), QSize(85 - 15, 64 - 16));
    // The ring's dot-free centre stays clear; a pixel wholly inside the disc is its colour.
    EXPECT_EQ(picture.image().pixel(QPoint(61, 40) - picture.origin()), 0u);
    EXPECT_EQ(picture.image().pixelColor(QPoint(21, 40) - picture.origin()), QColor(Qt::red));

    picture.render(SkeletonShapes{}, QTransform());
    EXPECT_TRUE(picture.image().isNull());
}

}  // namespace
}  // namespace vanto
