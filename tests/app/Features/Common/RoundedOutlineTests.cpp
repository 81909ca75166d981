#include <gtest/gtest.h>

#include <QPainter>

#include "Features/Common/RoundedOutline.h"
#include "app/WidgetTestSupport.h"

namespace vanto {
namespace {

/// A grey picture of `size` (at `ratio`) with the outline drawn over it from `offset`, from its
/// baked strips or stroked.
QImage outlined(RoundedOutline& outline, QSizeF size, double ratio, QPointF offset, bool baked) {
    QImage image((QSizeF(size.width() + 4, size.height() + 4) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(40, 40, 40));
    QPainter painter(&image);
    painter.translate(offset);
    if (baked) outline.paint(painter, size);
    else outline.stroke(painter, size);
    return image;
}

TEST(RoundedOutlineTests, StripsOfTheBakedOutlineLookAsTheStrokedOutlineAtEverySizeAndScale) {
    RoundedOutline outline(QColor(0xEA, 0xEA, 0xEA), 12);
    struct Case {
        QSizeF size;
        double ratio;
    };
    // The card's feed area, a resized one, one smaller than its corners, and odd sizes.
    const Case cases[] = {{{668, 320}, 2}, {{668, 320}, 1}, {{441, 247}, 2}, {{441, 247}, 1.5}, {{20, 15}, 2}, {{3, 2}, 1}};
    for (const Case& c : cases) {
        for (const QPointF offset : {QPointF(1, 2), QPointF(0.25, 1.5)}) {
            const QImage stroked = outlined(outline, c.size, c.ratio, offset, false);
            const QImage drawn = outlined(outline, c.size, c.ratio, offset, true);
            EXPECT_LE(testing::largestChannelDifference(stroked, drawn), 1)
                << c.size.width() << " x " << c.size.height() << " at " << c.ratio << " from " << offset.x();
            // Drawn again from the same picture.
            EXPECT_EQ(outlined(outline, c.size, c.ratio, offset, true), drawn);
        }
    }
    testing::saveScreenshot(outlined(outline, {441, 247}, 2, {1, 2}, true), "common/rounded-outline");
}

}  // namespace
}  // namespace vanto
