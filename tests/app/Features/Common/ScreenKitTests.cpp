/*
 * Tests the shared screen pieces by their sizes, the geometry of their children and sampled pixels
 * of rendered pictures. These pieces are chip looks, buttons and pills, selectable chips, cards,
 * wrapping text blocks and scroll pages. Several pictures are rendered over a red background, so a
 * red corner pixel shows that the rounded shape left that spot unpainted. The last test uses the
 * screen fixture's app state and services to check how the field bindings write the settings, and
 * that only `saveSettings` stores them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Features/Common/CardSurface.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/ScrollPage.h"
#include "Features/Common/SettingsBinding.h"
#include "Features/Common/Text.h"
#include "app/ScreenTestSupport.h"

namespace vanto {
namespace {

using testing::pixelAt;

TEST(ScreenKitTests, ChipLooksSizeTheirLabelAndPaintTheirFillAndStroke) {
    testing::widgetApplication();
    ChipLook look;
    look.textStyle = TextStyle::medium(11);
    look.textColor = Qt::white;
    look.fill = Color::hex(palette::ink);
    // `padded(12, 6)` adds 12 pixels on each side and 6 above and below. The expected size is
    // therefore the text width plus 24 by the line height plus 12.
    look.padded(12, 6);
    const QFontMetrics metrics(look.textStyle.font());
    const int textWidth = metrics.horizontalAdvance("Open Settings");
    EXPECT_EQ(look.sizeFor("Open Settings"), QSize(24 + textWidth, 12 + metrics.height()));

    ChipLook withSymbol = look;
    withSymbol.withSymbol("play.fill", 11);
    // A symbol of size 11 adds its width plus 6 pixels of spacing before the text.
    EXPECT_EQ(withSymbol.sizeFor("Open Settings").width(), 24 + 11 + 6 + textWidth);
    ChipLook withDot = look;
    withDot.withDot(Color::systemGreen(), 8);
    EXPECT_EQ(withDot.sizeFor("Open Settings").width(), 24 + 8 + 6 + textWidth);
    // With no text there is nothing to space from, so only the dot's 8 pixels are added to the 24
    // of padding.
    EXPECT_EQ(withDot.sizeFor("").width(), 24 + 8);  // a dot alone takes no spacing

    int taps = 0;
    PlainButton button("Open Settings", look, [&] { ++taps; });
    button.resize(button.sizeHint());
    // A click runs the action once.
    button.click();
    EXPECT_EQ(taps, 1);
    const QImage image = testing::renderWidget(button, "common/plain-button");
    // x of 3 at mid-height lies just inside the left edge, where only the fill shows.
    EXPECT_EQ(pixelAt(image, {3, button.height() / 2.0}).rgb(), Color::hex(palette::ink).rgb());

    ChipLook stroked = look;
    stroked.fill = Qt::white;
    stroked.textColor = Color::hex(palette::ink);
    stroked.withStroke(Color::hex(palette::hairline));
    Pill pill("Camera Ready", stroked);
    pill.resize(pill.sizeHint());
    const QImage pillImage = testing::renderWidget(pill, "common/pill", Qt::red);
    // The stroke runs along the middle of the top edge; inside it the fill, outside the corner shows through.
    EXPECT_EQ(pixelAt(pillImage, {pill.width() / 2.0, 0.25}).rgb(), Color::hex(palette::hairline).rgb());
    EXPECT_EQ(pixelAt(pillImage, {4, pill.height() / 2.0}).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(pixelAt(pillImage, {0.25, 0.25}).rgb(), QColor(Qt::red).rgb());
}

TEST(ScreenKitTests, ChipsFollowTheirSelection) {
    testing::widgetApplication();
    ChipLook selected;
    selected.fill = Color::hex(palette::ink);
    selected.textColor = Qt::white;
    ChipLook normal;
    normal.fill = Qt::white;
    normal.textColor = Color::hex(palette::secondaryText);
    bool isSelected = false;
    // The chip reads its selection through the first lambda, and a click runs the second one.
    ChipButton chip("1.15x", selected, normal, [&] { return isSelected; }, [&] { isSelected = true; });
    EXPECT_EQ(chip.look().fill, QColor(Qt::white));
    chip.click();
    // Setting the flag alone does not change the look; `refresh` makes the chip read its selection
    // again and take the selected look.
    chip.refresh();
    EXPECT_EQ(chip.look().fill, Color::hex(palette::ink));
    EXPECT_EQ(chip.look().textColor, QColor(Qt::white));
}

TEST(ScreenKitTests, CardsPadTheirContentAndDrawTheirSurface) {
    testing::widgetApplication();
    CardSurface card(14, Color::hex(palette::cardFill), 10);
    QVBoxLayout* column = card.column(2);
    auto* title = makeText("Cursor Sensitivity", TextStyle::semibold(13), Color::hex(palette::ink), &card);
    column->addWidget(title);
    card.resize(300, 60);
    const QImage image = testing::renderWidget(card, "common/card", Qt::red);
    // The first constructor argument shows up as a 14-pixel inset on the left and top of the
    // content.
    EXPECT_EQ(title->geometry().topLeft(), QPoint(14, 14));
    // The card's top edge shows the hairline stroke, while a point inside shows the card fill.
    EXPECT_EQ(pixelAt(image, {150, 0.25}).rgb(), Color::hex(palette::hairline).rgb());
    EXPECT_EQ(pixelAt(image, {5, 50}).rgb(), Color::hex(palette::cardFill).rgb());
    EXPECT_EQ(pixelAt(image, {0.25, 0.25}).rgb(), QColor(Qt::red).rgb());  // outside the rounded corner
}

TEST(ScreenKitTests, TextBlocksWrapWithTheirLineSpacingAndLineLimit) {
    testing::widgetApplication();
    const QString text = "Enables moving the cursor. Needs an X11 session with XTest, or write access to /dev/uinput.";
    TextBlock block(text, TextStyle::regular(11), Color::hex(palette::secondaryText), nullptr, 3);
    const int lineHeight = QFontMetrics(TextStyle::regular(11).font()).height();
    EXPECT_EQ(block.heightForWidth(5000), lineHeight);
    const int narrow = block.heightForWidth(120);
    EXPECT_GT(narrow, 2 * lineHeight);
    // With 3 pixels between lines, n lines take n times the line height plus (n - 1) times 3.
    // Adding 3 makes this a multiple of line height plus 3. For example, 3 lines of 14 pixels give
    // 48, and 48 + 3 = 51 = 3 × 17.
    EXPECT_EQ((narrow + 3) % (lineHeight + 3), 0);

    TextBlock limited(text, TextStyle::regular(11), Color::hex(palette::secondaryText), nullptr, 0, 2);
    // The last argument caps the block at 2 lines, so the narrow width that needs more lines still
    // gets only two lines' height.
    EXPECT_EQ(limited.heightForWidth(120), 2 * lineHeight);
    limited.resize(120, limited.heightForWidth(120));
    testing::renderWidget(limited, "common/text-two-lines");
}

TEST(ScreenKitTests, TextBlocksKeepPathsAndLinksOnOneLine) {
    testing::widgetApplication();
    const QFont font = TextStyle::regular(11).font();
    const std::vector<std::pair<QString, QString>> cases = {
        {"Enables moving the cursor. Needs an X11 session with XTest, or write access to /dev/uinput.",
         "/dev/uinput."},
        {"The debug log is written to ~/.local/state/vanto/debug.log while it is on.",
         "~/.local/state/vanto/debug.log"},
        {"Releases are listed at https://example.org/vanto/releases for every version.",
         "https://example.org/vanto/releases"},
    };
    // For each case, every width from just wider than the token up to 420 is tried, passing every
    // place where a break could fall.
    for (const auto& [text, token] : cases) {
        TextBlock block(text, TextStyle::regular(11), Color::hex(palette::secondaryText));
        // Every width at which the token fits a line, around each place it would break.
        for (int width = QFontMetrics(font).horizontalAdvance(token) + 2; width <= 420; ++width) {
            const QStringList lines = block.linesAt(width);
            // Joining the lines must give back the text, so no words are lost. The token must also
            // sit whole on exactly one line.
            EXPECT_EQ(lines.join(' ').simplified(), text) << width;
            const auto holdsToken = [&](const QString& line) { return line.contains(token); };
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(), holdsToken), 1)
                << token.toStdString() << " at " << width << ": " << lines.join(" | ").toStdString();
        }
    }
    // The dashboard's banner text at the width where its path broke.
    TextBlock banner(cases[0].first, TextStyle::regular(11), Color::hex(palette::secondaryText), nullptr, 0, 2);
    // The banner is rendered at 260 pixels and limited to 2 lines.
    banner.resize(260, banner.heightForWidth(260));
    testing::renderWidget(banner, "common/text-path-unbroken");
}

TEST(ScreenKitTests, PagesScrollAPaddedWhiteColumn) {
    testing::widgetApplication();
    ScrollPage page(28, 20);
    page.column()->addWidget(new QLabel("first", page.content()));
    page.column()->addWidget(new QLabel("second", page.content()));
    page.resize(400, 300);
    page.show();
    QCoreApplication::processEvents();
    auto labels = page.content()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    // The first label is inset by 28 pixels on both axes, and the second starts 20 pixels below
    // the first. `bottom()` is the last row, hence the added 1.
    EXPECT_EQ(labels[0]->geometry().topLeft(), QPoint(28, 28));
    EXPECT_EQ(labels[1]->geometry().top(), labels[0]->geometry().bottom() + 1 + 20);
    EXPECT_EQ(page.content()->palette().color(QPalette::Window), QColor(Qt::white));
}

class SettingsBindingTests : public ::testing::Test, protected testing::ScreenFixture {};

TEST_F(SettingsBindingTests, FieldBindingsWriteThePublishedSettingsWithoutSavingOrNonFiniteValues) {
    int published = 0;
    // Counts each `settingsChanged` emission, so the test can tell how many times the settings
    // were published.
    QObject::connect(&appState(), &AppLifecycleManager::settingsChanged, [&] { ++published; });
    Binding<double> sensitivity = settingsField(appState(), &VantoSettings::cursorSensitivity);
    Binding<double> size = pointerField(appState(), &PointerSettings::size);
    Binding<bool> natural = settingsField(appState(), &VantoSettings::isNaturalScroll);

    sensitivity.set(2.5);
    size.set(40);
    natural.set(!natural());
    EXPECT_DOUBLE_EQ(appState().settings().cursorSensitivity, 2.5);
    EXPECT_DOUBLE_EQ(appState().engineSettingsForTesting().pointer.size, 40);
    // Each of the three writes publishes once, and none of them saves.
    EXPECT_EQ(published, 3);
    EXPECT_TRUE(services().saves.empty());

    // Non-finite values are refused: both fields keep their values, and nothing more is published.
    sensitivity.set(std::numeric_limits<double>::quiet_NaN());
    size.set(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(sensitivity(), 2.5);
    EXPECT_DOUBLE_EQ(size(), 40);
    EXPECT_EQ(published, 3);

    // Saving is a separate, explicit step, which records one save carrying the value written
    // earlier.
    saveSettings(appState(), services());
    ASSERT_EQ(services().saves.size(), 1u);
    EXPECT_DOUBLE_EQ(services().saves[0].cursorSensitivity, 2.5);
}

}  // namespace
}  // namespace vanto
