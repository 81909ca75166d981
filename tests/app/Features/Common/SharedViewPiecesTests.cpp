/*
 * Checks the shared view pieces: how Color::hex reads text into an opaque colour, the status
 * colour of each tracking state, the bundled SymbolIcon table drawn in its tint at several sizes
 * and scales, and VantoLogoView's corner radius, its optional effect and where it finds its image.
 * Pictures are either checked pixel by pixel or saved as screenshots under "common/". The logo
 * tests change the process-wide working folder and the logo's resource path, so their fixture puts
 * both back after each test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include "Features/Common/Color.h"
#include "Features/Common/SymbolIcon.h"
#include "Features/Common/Text.h"
#include "Features/Common/VantoLogoView.h"
#include "app/WidgetTestSupport.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

// The cases show how text is read: leading spaces and a "0x" prefix are skipped, reading stops at
// the first character that is not a hex digit, and the colour comes from the value's low 24 bits.
// So "#171717" and "zz" give black, "ABC" gives 0x000ABC and not a CSS shorthand, "FF95zz00" stops
// at 0xFF95, and "80FF0000" keeps only FF0000.
TEST(ColorTests, ScansHexadecimalTextLikeTheScanner) {
    struct Case {
        const char* text;
        QRgb expected;
    };
    const Case cases[] = {
        {"171717", qRgb(23, 23, 23)},    {"777777", qRgb(0x77, 0x77, 0x77)}, {"00e5ff", qRgb(0, 0xE5, 0xFF)},
        {"00E5FF", qRgb(0, 0xE5, 0xFF)}, {"#171717", qRgb(0, 0, 0)},        {"", qRgb(0, 0, 0)},
        {"zz", qRgb(0, 0, 0)},           {"80FF0000", qRgb(255, 0, 0)},      {"ABC", qRgb(0, 0x0A, 0xBC)},
        {"  0x30D158", qRgb(0x30, 0xD1, 0x58)}, {"FF95zz00", qRgb(0, 0xFF, 0x95)},
    };
    for (const Case& c : cases) {
        const QColor color = Color::hex(c.text);
        EXPECT_EQ(color.rgba(), c.expected) << c.text;
        // Even for eight digits the colour stays fully opaque; a leading byte is never read as
        // alpha.
        EXPECT_EQ(color.alpha(), 255) << c.text;
    }
}

TEST(ColorTests, TrackingStatesHaveTheirStatusColours) {
    // Every state not named below is expected to fall back to the "777777" grey.
    for (TrackingState state : kAllTrackingStates) {
        QColor expected = Color::hex("777777");
        if (state == TrackingState::permissionRequired || state == TrackingState::accessibilityRequired ||
            state == TrackingState::error) {
            expected = Color::systemRed();
        } else if (state == TrackingState::tracking) {
            expected = Color::systemGreen();
        } else if (state == TrackingState::paused) {
            expected = Color::systemOrange();
        }
        EXPECT_EQ(Color::trackingState(state), expected) << title(state);
    }
}

TEST(SymbolIconTests, EverySymbolOfTheTableIsBundledAndDrawsInItsTint) {
    // Pixmaps need the application object, so it is created before any drawing.
    testing::widgetApplication();
    for (const char* symbol : {"hand.point.up.left", "play.fill", "xmark.circle.fill", "hand.tap.fill", "scope"}) {
        ASSERT_TRUE(SymbolIcon::exists(symbol)) << symbol;
        const QImage image = SymbolIcon::pixmap(symbol, QColor(255, 0, 0), 24).toImage();
        int tinted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only fully opaque pixels are compared, because anti-aliased edge pixels blend
                // the tint with transparency.
                if (pixel.alpha() == 255) {
                    EXPECT_EQ(pixel.rgb(), qRgb(255, 0, 0));
                    ++tinted;
                }
            }
        }
        // At least 11 opaque pixels are required, so a blank or nearly blank pixmap fails even
        // though it has no wrongly coloured pixel.
        EXPECT_GT(tinted, 10) << symbol;
    }
    // A name missing from the table reports false rather than falling back to some other symbol.
    EXPECT_FALSE(SymbolIcon::exists("no.such.symbol"));
}

/// Every symbol at the sizes the screens use, drawn for 1x and 2x screens: one sheet per scale.
TEST(SymbolIconTests, EverySymbolDrawsAtOneAndTwoTimesScale) {
    testing::widgetApplication();
    const std::vector<std::string> symbols = SymbolIcon::names();
    // Requiring more than 30 names catches a table that loaded only partly or came back empty.
    ASSERT_GT(symbols.size(), 30u);
    const std::vector<int> sizes = {10, 12, 14, 18, 24};
    constexpr int kRowPixels = 30;
    constexpr int kNamePixels = 260;
    for (const int scale : {1, 2}) {
        // One 32-px cell for each of the 5 sizes after a 260-px name column gives 420 logical
        // pixels of width; the height is one 30-px row per symbol.
        const QSize sheetSize(kNamePixels + 32 * static_cast<int>(sizes.size()),
                              kRowPixels * static_cast<int>(symbols.size()));
        // The image is allocated in device pixels, and the device pixel ratio lets the painter
        // keep working in logical coordinates at both scales.
        QImage sheet(sheetSize * scale, QImage::Format_ARGB32_Premultiplied);
        sheet.setDevicePixelRatio(scale);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        painter.setFont(TextStyle::regular(11).font());
        for (std::size_t row = 0; row < symbols.size(); ++row) {
            const std::string& symbol = symbols[row];
            const int top = static_cast<int>(row) * kRowPixels;
            painter.setPen(Color::hex("777777"));
            painter.drawText(QRect(6, top, kNamePixels, kRowPixels), Qt::AlignVCenter, QString::fromStdString(symbol));
            for (std::size_t column = 0; column < sizes.size(); ++column) {
                const int size = sizes[column];
                // Each icon is centred in its 32 by 30 cell: at size 10 the offset is (32 − 10) /
                // 2 = 11 across and (30 − 10) / 2 = 10 down.
                const QRectF target(kNamePixels + 32.0 * column + (32 - size) / 2.0, top + (kRowPixels - size) / 2.0,
                                    size, size);
                SymbolIcon::paint(painter, target, symbol, Color::hex("171717"));
            }
            // A separate 14-px pixmap, drawn at this scale, checks that the symbol really covers
            // pixels rather than only appearing on the sheet.
            const QImage drawn = SymbolIcon::pixmap(symbol, Qt::black, 14, scale).toImage();
            int covered = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) covered += qAlpha(drawn.pixel(x, y)) >= 128 ? 1 : 0;
            }
            // The threshold grows with the pixel count: 4 at 1x and 16 at 2x, because a 2x pixmap
            // has four times as many pixels.
            EXPECT_GT(covered, 4 * scale * scale) << symbol << " at " << scale << "x";
        }
        // The painter has to end before the image is saved, so every drawing reaches the sheet.
        painter.end();
        testing::saveScreenshot(sheet, "common/symbols-" + std::to_string(scale) + "x");
    }
}

/// Symbols drawn from two files: the glyph shows through its disc at the badge's size on 1x and 2x
/// screens, and a filled outline is filled inside. Points on the icon set's 24-unit grid.
TEST(SymbolIconTests, DiscBadgesShowTheirGlyphAndFilledOutlinesAreFilled) {
    testing::widgetApplication();
    struct Case {
        const char* symbol;
        QPointF point;
        bool opaque;
    };
    const std::vector<Case> cases = {
        {"xmark.circle.fill", {12, 12}, false},  // the cross's centre
        {"xmark.circle.fill", {14, 14}, false},  // along an arm
        {"xmark.circle.fill", {12, 7}, true},    // between two arms
        {"xmark.circle.fill", {12, 3.5}, true},  // the disc
        {"arrow.triangle.2.circlepath.circle.fill", {12, 12}, true},
        {"arrow.triangle.2.circlepath.circle.fill", {12, 5.8}, false},  // the upper arrow's arc
        {"arrow.triangle.2.circlepath.circle.fill", {12, 3.5}, true},
        {"hand.tap.fill", {14, 16}, true},  // the palm
        {"hand.tap", {14, 16}, false},
        {"hand.tap.fill", {1, 22}, false},  // beside the thumb
    };
    for (const int size : {18, 36}) {
        for (const Case& c : cases) {
            const QImage image = SymbolIcon::pixmap(c.symbol, Qt::black, size).toImage();
            // Grid points scale with the pixmap: (12, 3.5) at 18 px becomes (9, 2.625) and rounds
            // to pixel (9, 3).
            const QPoint pixel = (c.point * size / 24.0).toPoint();
            // Clamping keeps a point on the grid's far edge inside the image, since 24 units map
            // to one past the last pixel.
            const int alpha = qAlpha(image.pixel(std::min(pixel.x(), size - 1), std::min(pixel.y(), size - 1)));
            const std::string where = std::string(c.symbol) + " at " + std::to_string(size) + " px, " +
                                      std::to_string(c.point.x()) + "," + std::to_string(c.point.y());
            // The 200 and 60 bounds leave room for anti-aliasing, while still telling a filled
            // area from a hole.
            if (c.opaque) EXPECT_GE(alpha, 200) << where;
            else EXPECT_LE(alpha, 60) << where;
        }
    }
}

class VantoLogoViewTests : public ::testing::Test {
protected:
    void SetUp() override { testing::widgetApplication(); }
    void TearDown() override {
        // Both the logo's resource path and the working folder are process-wide, so later tests
        // would otherwise look for the logo in the wrong places.
        VantoLogoView::setBundleResourcePath(":/AppLogo.png");
        QDir::setCurrent(oldDirectory_);
    }
    // Captured when the fixture is built, before the test body changes the working folder.
    QString oldDirectory_ = QDir::currentPath();
};

TEST_F(VantoLogoViewTests, CornerRadiusDefaultsToAFifthOfTheSize) {
    // Without a radius a 40-px logo gets 8.8, which is 0.22 of its size.
    EXPECT_DOUBLE_EQ(VantoLogoView(40).cornerRadius(), 8.8);
    EXPECT_DOUBLE_EQ(VantoLogoView(40, 3.0).cornerRadius(), 3.0);
    VantoLogoView logo(26);
    EXPECT_EQ(logo.size(), QSize(26, 26));
    // By default the view installs a graphics effect; passing false as the third argument leaves
    // it without one.
    EXPECT_NE(logo.graphicsEffect(), nullptr);
    EXPECT_EQ(VantoLogoView(20, 4.4, false).graphicsEffect(), nullptr);
}

TEST_F(VantoLogoViewTests, UsesTheBundledImageThenTheWorkingFolderThenTheDrawnMark) {
    // The first source is the bundled resource, which loads at the default path.
    EXPECT_FALSE(VantoLogoView::loadLogoImage().isNull());
    VantoLogoView bundled(64, std::nullopt, false);
    testing::renderWidget(bundled, "common/logo-bundled");

    testing::TemporaryDirectory folder;
    // An empty temporary folder as the working folder means there is no Resources/AppLogo.png to
    // fall back to.
    QDir::setCurrent(QString::fromStdString(folder.path().string()));
    VantoLogoView::setBundleResourcePath(":/no-such-logo.png");
    // With both sources missing, loading gives a null image and the view draws its own mark
    // instead.
    EXPECT_TRUE(VantoLogoView::loadLogoImage().isNull());
    VantoLogoView mark(64, std::nullopt, false);
    const QImage drawn = testing::renderWidget(mark, "common/logo-drawn-mark");
    // The mark is a "171717" square with a white hand in the middle; the corners stay clear.
    EXPECT_EQ(drawn.pixelColor(64, 20).rgb(), qRgb(23, 23, 23));
    EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::white));
    bool hasWhiteInside = false;
    for (int x = 40; x < 88 && !hasWhiteInside; ++x) {
        // The search stops at the first white pixel in the middle square, where the hand is drawn
        // over the dark square.
        for (int y = 40; y < 88 && !hasWhiteInside; ++y) hasWhiteInside = drawn.pixelColor(x, y) == QColor(Qt::white);
    }
    EXPECT_TRUE(hasWhiteInside);

    std::filesystem::create_directories(folder.path() / "Resources");
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The bundled path is still broken, so the red file proves the working folder's
    // Resources/AppLogo.png is the second source tried.
    ASSERT_TRUE(red.save(QString::fromStdString((folder.path() / "Resources" / "AppLogo.png").string())));
    EXPECT_EQ(VantoLogoView::loadLogoImage().pixelColor(0, 0), QColor(Qt::red));
}

}  // namespace
}  // namespace vanto
