#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "Features/Common/EqualWidthRowLayout.h"
#include "Features/Common/FlowLayout.h"
#include "Features/Common/TitleStack.h"
#include "app/WidgetTestSupport.h"

namespace vanto {
namespace {

/// A block with a minimum width and a preferred size.
QWidget* block(QWidget* parent, int minimumWidth, QSize preferred = {100, 20}) {
    auto* widget = new QWidget(parent);
    widget->setMinimumWidth(minimumWidth);
    widget->setFixedHeight(preferred.height());
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    widget->resize(preferred);
    return widget;
}

TEST(EqualWidthRowLayoutTests, SharesTheWidthEquallyAsFarAsMinimumWidthsAllow) {
    testing::widgetApplication();
    struct Case {
        int width;
        std::vector<int> minimums;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {324, {10, 10, 10}, {100, 100, 100}},
        {326, {10, 10, 10}, {101, 101, 100}},  // the pixels left over go to the first items
        {324, {10, 200, 10}, {50, 200, 50}},   // a wide item keeps its minimum, the others share the rest
        {324, {150, 150, 10}, {150, 150, 10}},  // too narrow: every item keeps its minimum
        {100, {}, {}},
    };
    for (const Case& c : cases) {
        QWidget row;
        auto* layout = new EqualWidthRowLayout(&row, 12);
        for (int minimum : c.minimums) layout->addWidget(block(&row, minimum));
        EXPECT_EQ(layout->itemWidths(c.width), QList<int>(c.expected.begin(), c.expected.end())) << c.width;
    }

    // Items are placed side by side at their own heights, at the top or centred.
    QWidget row;
    auto* layout = new EqualWidthRowLayout(&row, 12, Qt::AlignVCenter);
    QWidget* low = block(&row, 10, {100, 20});
    QWidget* high = block(&row, 10, {100, 40});
    layout->addWidget(low);
    layout->addWidget(high);
    EXPECT_EQ(layout->heightForWidth(212), 40);
    EXPECT_EQ(layout->minimumSize().width(), 32);
    row.resize(212, 40);
    layout->activate();
    EXPECT_EQ(low->geometry(), QRect(0, 10, 100, 20));
    EXPECT_EQ(high->geometry(), QRect(112, 0, 100, 40));
}

TEST(FlowLayoutTests, ContinuesOnANewLineWhenTheNextItemDoesNotFit) {
    testing::widgetApplication();
    QWidget row;
    auto* layout = new FlowLayout(&row, 6, 4);
    std::vector<QWidget*> chips;
    for (int i = 0; i < 4; ++i) {
        auto* chip = new QWidget(&row);
        chip->setFixedSize(100, 20);
        layout->addWidget(chip);
        chips.push_back(chip);
    }
    EXPECT_EQ(layout->sizeHint(), QSize(418, 20));
    EXPECT_EQ(layout->minimumSize(), QSize(100, 20));
    EXPECT_EQ(layout->heightForWidth(418), 20);
    EXPECT_EQ(layout->heightForWidth(417), 44);
    EXPECT_EQ(layout->heightForWidth(100), 4 * 20 + 3 * 4);

    row.resize(320, 44);
    layout->activate();
    EXPECT_EQ(chips[2]->pos(), QPoint(212, 0));
    EXPECT_EQ(chips[3]->pos(), QPoint(0, 24));
    chips[1]->hide();  // hidden items take no place
    layout->activate();
    EXPECT_EQ(chips[2]->pos(), QPoint(106, 0));
    EXPECT_EQ(chips[3]->pos(), QPoint(212, 0));
}

TEST(TitleStackTests, WrapsTitleAndSubtitleAndKeepsThemTogether) {
    testing::widgetApplication();
    TitleStack stack("Interactive Practice Target", TextStyle::semibold(13),
                     "Point here and pinch thumb to index finger to test clicks.", TextStyle::regular(11), 2);
    const int wide = stack.title()->heightForWidth(1000) + 2 + stack.subtitle()->heightForWidth(1000);
    EXPECT_EQ(stack.heightForWidth(1000), wide);
    EXPECT_GT(stack.heightForWidth(120), wide);  // both wrap when narrow

    // Given more height than it needs, the text is centred with the title right above the subtitle.
    stack.resize(1000, wide + 40);
    stack.layout()->activate();
    EXPECT_EQ(stack.title()->y(), 20);
    EXPECT_EQ(stack.subtitle()->y(), stack.title()->geometry().bottom() + 1 + 2);

    // Centring asks for no height: in a taller page with a stretch below, a card holding the
    // heading keeps the height it needs.
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* card = new QWidget(&page);
    (new QHBoxLayout(card))->addWidget(new TitleStack("Launch at Login", TextStyle::semibold(13),
                                                       "Starts Vanto in the background upon user login.",
                                                       TextStyle::regular(11), 2, card));
    column->addWidget(card);
    column->addStretch();
    page.resize(600, 900);
    column->activate();
    EXPECT_EQ(card->height(), card->heightForWidth(card->width()));

    TitleStack alone("Gesture Control", TextStyle::semibold(16));
    EXPECT_EQ(alone.subtitle(), nullptr);
    alone.setSubtitle("Tracking offline");
    ASSERT_NE(alone.subtitle(), nullptr);
    EXPECT_EQ(alone.subtitle()->text(), "Tracking offline");
}

}  // namespace
}  // namespace vanto
