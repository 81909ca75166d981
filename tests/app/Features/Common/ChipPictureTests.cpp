/*
 * Tests ChipPicture, which paints a chip from a cached picture. The drawing must match
 * ChipLook::paint within 3 per channel at several scales and fractional offsets. The picture is
 * redrawn only when text, look, scale or the sub-pixel part of its place changes. Both checks go
 * through drawn, which paints one backdrop per call. Through the cache or directly, the chip
 * always lands at (4, 6) after translating by the offset.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "Features/Common/ChipPicture.h"
#include "Features/Common/Color.h"
#include "app/WidgetTestSupport.h"

namespace vanto {
namespace {

// White semibold text on translucent black with rounded corners and a green dot, so text, fill
// blending, corners and dot are all compared.
ChipLook pill() {
    ChipLook look = ChipLook::make(TextStyle::semibold(10), Qt::white, QColor(0, 0, 0, 150));
    look.cornerRadius = 6;
    look.dot = Color::systemGreen();
    return look;
}

/// A picture (at `ratio`) with the chip drawn at `at` over a striped backdrop, from the cached
/// picture or directly.
QImage drawn(ChipPicture* cached, const ChipLook& look, const QString& text, double ratio, QPointF at) {
    // Sized in device pixels for the ratio; a dark stripe over the top 12 pixels puts the
    // translucent fill over two backdrop colours.
    QImage image((QSizeF(200, 40) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(180, 150, 120));
    QPainter painter(&image);
    painter.fillRect(QRectF(0, 0, 200, 12), QColor(30, 90, 160));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(at);
    if (cached) {
        // paint reports the chip's size, expected to equal sizeFor(text).
        EXPECT_EQ(cached->paint(painter, QPointF(4, 6), look, text), look.sizeFor(text));
    } else {
        look.paint(painter, QRectF(QPointF(4, 6), look.sizeFor(text)), text);
    }
    return image;
}

TEST(ChipPictureTests, LooksAsTheChipDrawnDirectlyAtEveryScaleAndOffset) {
    testing::widgetApplication();
    struct Case {
        double ratio;
        QPointF at;
    };
    // Whole and fractional offsets at ratios 1, 2 and 1.5.
    for (const Case& c : {Case{1, {0, 0}}, Case{1, {10.5, 3.25}}, Case{2, {0, 0}}, Case{2, {7.25, 0.5}},
                          Case{1.5, {3.3, 2.7}}}) {
        ChipPicture chip;
        const QImage direct = drawn(nullptr, pill(), "30 FPS \u2022 6.2 ms", c.ratio, c.at);
        const QImage cached = drawn(&chip, pill(), "30 FPS \u2022 6.2 ms", c.ratio, c.at);
        EXPECT_LE(testing::largestChannelDifference(direct, cached), 3) << "scale " << c.ratio << " at " << c.at.x() << ", " << c.at.y();
        // Only one pair is saved: ratio 2 with a nonzero offset.
        if (c.ratio == 2 && c.at.x() != 0) {
            testing::saveScreenshot(direct, "common/chip-picture-direct");
            testing::saveScreenshot(cached, "common/chip-picture-cached");
        }
    }
}

TEST(ChipPictureTests, IsDrawnAnewOnlyWhenTheTextLookOrPlaceChanges) {
    testing::widgetApplication();
    ChipPicture chip;
    ChipLook look = pill();
    // Three identical frames reuse one drawing.
    for (int frame = 0; frame < 3; ++frame) drawn(&chip, look, "1 Finger (Pointer)", 1, {0, 0});
    EXPECT_EQ(chip.renderCount(), 1);
    drawn(&chip, look, "2 Fingers (Scroll)", 1, {0, 0});
    EXPECT_EQ(chip.renderCount(), 2);
    look.textColor = Qt::black;
    drawn(&chip, look, "2 Fingers (Scroll)", 1, {0, 0});
    EXPECT_EQ(chip.renderCount(), 3);
    // Offset 0.5 moves the chip by half a pixel, so it is drawn again.
    drawn(&chip, look, "2 Fingers (Scroll)", 1, {0.5, 0});  // another fraction of a pixel
    EXPECT_EQ(chip.renderCount(), 4);
    // 3.5 has the same fraction as 0.5, so the cached picture is reused at the new place.
    drawn(&chip, look, "2 Fingers (Scroll)", 1, {3.5, 0});  // the same fraction, another place
    EXPECT_EQ(chip.renderCount(), 4);
    // Doubling the ratio alone forces a new drawing.
    drawn(&chip, look, "2 Fingers (Scroll)", 2, {3.5, 0});
    EXPECT_EQ(chip.renderCount(), 5);
}

}  // namespace
}  // namespace vanto
