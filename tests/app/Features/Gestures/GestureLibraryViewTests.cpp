/*
 * Checks the gesture library screen: the filter pills with their counts, the two-column grid of
 * cards, and how switches, action menus and the reset button write and save the bindings. A
 * fixture builds the view lazily over the shared app state and recording services, so each test
 * first shapes the settings and then looks at the widgets. Edits made through the view must land
 * in the settings, in the engine copy and in exactly one recorded save each. Edits made straight
 * to the settings must only be shown, never saved.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QVariantAnimation>

#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/PullDownButton.h"
#include "Features/Common/SymbolView.h"
#include "Features/Gestures/GestureCard.h"
#include "Features/Gestures/GestureLibraryView.h"
#include "Features/Gestures/GestureLibraryViewModel.h"
#include "Features/Gestures/MonochromePillSwitch.h"
#include "app/ScreenTestSupport.h"

namespace vanto {
namespace {

using testing::pixelAt;

class GestureLibraryViewTests : public ::testing::Test, protected testing::ScreenFixture {
protected:
    // Built on first use, so a test can change the settings before the view reads them. The 900 by
    // 1400 size gives the grid room for both columns.
    GestureLibraryView& view() {
        if (!view_) {
            view_ = std::make_unique<GestureLibraryView>(appState(), services());
            view_->resize(900, 1400);
        }
        return *view_;
    }
    // The pill labels in display order, All first, each with its count in brackets.
    std::vector<QString> pillTitles() {
        std::vector<QString> titles;
        for (ChipButton* pill : view().filterPills()) titles.push_back(pill->text());
        return titles;
    }
    // at() throws when the index is past the shown cards, so a wrong count fails loudly instead of
    // reading stray memory.
    GestureCard& card(std::size_t index) { return *view().cards().at(index); }
    // Copies the current settings into bindings_ and returns that copy. Editing the result changes
    // nothing in the app, and every call copies again.
    std::vector<GestureBinding>& bindings() { return bindings_ = appState().settings().bindings; }
    // Goes through editSettings, the path for changes made elsewhere. The no-save test relies on
    // this writing no save.
    void setBindings(std::vector<GestureBinding> bindings) {
        appState().editSettings([&](VantoSettings& settings) { settings.bindings = std::move(bindings); });
    }
    // Builds a binding that is switched on, since the short-list test expects its cards to read
    // Active.
    static GestureBinding binding(std::string id, GestureType type, GestureCategory category, GestureAction action) {
        return GestureBinding{std::move(id), type, category, action, true, 300};
    }
    /// The filter pill of a category (index 0 is All).
    ChipButton& pill(std::optional<GestureCategory> category) {
        // Maps a category to a pill by its underlying value plus one. This works only while the
        // enum's order matches the pills' order after All.
        return *view().filterPills().at(category ? static_cast<std::size_t>(*category) + 1 : 0);
    }

    std::unique_ptr<GestureLibraryView> view_;
    std::vector<GestureBinding> bindings_;
};

// The factory list: fifteen cards, six categories whose counts add up to fifteen, and All selected
// at start.
TEST_F(GestureLibraryViewTests, FactoryListShowsEveryCardWithItsCounts) {
    testing::renderWidget(view(), "gestures/library-all");
    EXPECT_EQ(pillTitles(), (std::vector<QString>{"All (15)", "Cursor & Clicks (5)", "Scrolling (1)",
                                                  "Space Navigation (4)", "App Switching (2)",
                                                  "Two-Hand Controls (2)", "Safety Controls (1)"}));
    EXPECT_EQ(pill(std::nullopt).look().fill, Color::hex(palette::ink));
    EXPECT_EQ(pill(GestureCategory::scrolling).look().fill, Color::hex(palette::cardFill));
    ASSERT_EQ(view().cards().size(), 15u);

    GestureCard& first = card(0);
    EXPECT_EQ(first.icon()->symbol(), "hand.point.up.left");
    EXPECT_EQ(first.title()->text(), "Index Pointing");
    EXPECT_TRUE(first.enabledSwitch()->isOn());
    EXPECT_EQ(first.actionMenu()->text(), "Point & Glide Cursor");
    // The menu's title lines up with the card's; the room for its focus ring stands out to the left.
    EXPECT_EQ(first.actionMenu()->x() + PullDownButton::kRingRoomHorizontal, first.title()->x());
    EXPECT_EQ(first.categoryTag()->text(), "Cursor & Clicks");
    EXPECT_EQ(first.status()->text(), "Active");
    QStringList items;
    // iconText() is read rather than text(), so each entry is compared as the menu shows it.
    for (QAction* item : first.actionMenu()->menu()->actions()) items << item->iconText();  // as the menu shows it
    EXPECT_EQ(items, (QStringList{"Point & Glide Cursor", "Left Click", "Double Click", "Right Click",
                                  "Drag and Drop", "Scroll", "Zoom In / Out", "Mission Control", "Show Desktop",
                                  "Previous Space", "Next Space", "Next Application", "Previous Application",
                                  "Toggle App Switcher", "Pause / Resume", "No Action"}));

    // Two columns filled left to right, row by row, in list order.
    const QGridLayout& grid = *view().grid();
    // Card i goes to row i / 2 and column i % 2. For example, card 5 goes to row 2, column 1.
    for (std::size_t i = 0; i < view().cards().size(); ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid.getItemPosition(grid.indexOf(view().cards()[i]), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, static_cast<int>(i) / 2) << i;
        EXPECT_EQ(column, static_cast<int>(i) % 2) << i;
        EXPECT_EQ(view().cards()[i]->title()->text().toStdString(), title(bindings()[i].gestureType));
    }
    EXPECT_EQ(card(14).icon()->symbol(), "hand.raised");
    // Only showing the factory list must not count as an edit.
    EXPECT_TRUE(services().saves.empty());
}

// Clicks through the pills in turn on one view, so each case starts from the previous case's
// filter.
TEST_F(GestureLibraryViewTests, FiltersNarrowTheCardsToOneCategory) {
    struct Case {
        std::optional<GestureCategory> category;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {GestureCategory::spaceNavigation,
         {"Three-Finger Swipe Up", "Three-Finger Swipe Down", "Three-Finger Swipe Left", "Three-Finger Swipe Right"}},
        {GestureCategory::appSwitching, {"Four-Finger Swipe Left", "Four-Finger Swipe Right"}},
        {GestureCategory::scrolling, {"Two-Finger Scroll"}},
        {GestureCategory::safety, {"Open Palms Hold"}},
        {std::nullopt, {}},  // All again: every card
    };
    for (const Case& c : cases) {
        pill(c.category).click();
        // The selection lives in the view model, and clicking All sets it back to nullopt.
        EXPECT_EQ(view().viewModel().selectedCategory(), c.category);
        std::vector<std::string> titles;
        for (GestureCard* shown : view().cards()) titles.push_back(shown->title()->text().toStdString());
        // The All case lists no titles and is checked by count only.
        if (c.category) EXPECT_EQ(titles, c.titles);
        else EXPECT_EQ(titles.size(), 15u);
        for (std::size_t i = 0; i < view().filterPills().size(); ++i) {
            // Exactly one pill at a time takes the dark fill and white text.
            const bool selected = view().filterPills()[i] == &pill(c.category);
            EXPECT_EQ(view().filterPills()[i]->look().fill, Color::hex(selected ? palette::ink : palette::cardFill));
            EXPECT_EQ(view().filterPills()[i]->look().textColor,
                      selected ? QColor(Qt::white) : Color::hex(palette::secondaryText));
        }
        if (c.category == GestureCategory::spaceNavigation) {
            testing::renderWidget(view(), "gestures/library-space-navigation");
            // The selected pill again changes nothing.
            const GestureCard* before = view().cards().front();
            // The first card is still the same object afterwards, so re-selecting did not rebuild
            // the grid.
            pill(c.category).click();
            EXPECT_EQ(view().cards().front(), before);
        }
    }
    EXPECT_TRUE(services().saves.empty());
}

// Each edit through a card is checked three ways: the recorded save, the settings and the engine
// settings.
TEST_F(GestureLibraryViewTests, SwitchAndMenuEditOnlyTheirElementAndSaveOnceEach) {
    view().show();
    // Taken while nothing is edited, as the base that each step below patches into the expected
    // list.
    const std::vector<GestureBinding> before = bindings();

    // Switching the third card off.
    GestureCard& drag = card(2);
    drag.enabledSwitch()->click();
    ASSERT_EQ(services().saves.size(), 1u);
    std::vector<GestureBinding> expected = before;
    // The switch belongs to the third card, so only element 2 of the list may change.
    expected[2].isEnabled = false;
    EXPECT_EQ(services().saves.back().bindings, expected);
    EXPECT_EQ(appState().settings().bindings, expected);
    // The edit reaches the engine as well as the stored settings.
    EXPECT_EQ(appState().engineSettingsForTesting().bindings, expected);
    EXPECT_EQ(drag.status()->text(), "Disabled");  // at once, while the knob still slides
    EXPECT_EQ(drag.status()->palette().color(QPalette::WindowText), Color::hex("999999"));
    QVariantAnimation& slide = *drag.enabledSwitch()->animation();
    EXPECT_EQ(slide.state(), QAbstractAnimation::Running);
    EXPECT_EQ(slide.duration(), 150);
    // Jumping to the end of the 150 ms slide lets the off position, 0, be checked without waiting.
    slide.setCurrentTime(slide.duration());
    EXPECT_EQ(drag.enabledSwitch()->knobPosition(), 0.0);
    const QImage off = testing::renderWidget(*drag.enabledSwitch(), "gestures/switch-off");
    EXPECT_EQ(pixelAt(off, {34, 11}).rgb(), Color::hex("E5E5E5").rgb());  // the track shows at the trailing end
    EXPECT_EQ(pixelAt(off, {11, 11}).rgb(), QColor(Qt::white).rgb());     // the knob at the leading end
    testing::renderWidget(drag, "gestures/card-disabled");

    // Choosing "No Action" in the menu of the ninth card (Three-Finger Swipe Down).
    GestureCard& swipeDown = card(8);
    // The last menu entry is No Action, the final item of the list checked earlier.
    swipeDown.actionMenu()->menu()->actions().back()->trigger();
    ASSERT_EQ(services().saves.size(), 2u);
    expected[8].action = GestureAction::none;
    EXPECT_EQ(services().saves.back().bindings, expected);
    EXPECT_EQ(swipeDown.actionMenu()->text(), "No Action");
    EXPECT_TRUE(swipeDown.enabledSwitch()->isOn());
    EXPECT_EQ(swipeDown.status()->text(), "Active");

    // The action it already has: written and saved all the same.
    swipeDown.actionMenu()->menu()->actions().back()->trigger();
    // Choosing the current action again still counts as an edit: a third save with an unchanged
    // list.
    EXPECT_EQ(services().saves.size(), 3u);
    EXPECT_EQ(services().saves.back().bindings, expected);

    // Switching back on.
    drag.enabledSwitch()->click();
    expected[2].isEnabled = true;
    EXPECT_EQ(services().saves.size(), 4u);
    EXPECT_EQ(services().saves.back().bindings, expected);
    EXPECT_EQ(drag.status()->text(), "Active");
    // The cards stayed the same widgets: only the shown values changed.
    EXPECT_EQ(&card(2), &drag);
}

// Starts from a damaged list of twelve elements, all off and with no action, so that the reset has
// something to undo.
TEST_F(GestureLibraryViewTests, ResetDefaultsBringsFreshFactoryBindingsAndKeepsTheFilter) {
    std::vector<GestureBinding> edited = bindings();
    for (auto& element : edited) {
        element.isEnabled = false;
        element.action = GestureAction::none;
    }
    // Drops elements 3, 4 and 5, which leaves twelve.
    edited.erase(edited.begin() + 3, edited.begin() + 6);
    setBindings(edited);
    std::set<std::string> oldIds;
    for (const auto& element : edited) oldIds.insert(element.id);

    pill(GestureCategory::spaceNavigation).click();
    view().resetButton()->click();

    ASSERT_EQ(services().saves.size(), 1u);
    const std::vector<GestureBinding>& saved = services().saves.back().bindings;
    ASSERT_EQ(saved.size(), 15u);
    // Compared field by field with the factory list, with only the id taken over from the saved
    // element.
    const std::vector<GestureBinding> factory = VantoSettings::defaultBindings();
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // None of the reset bindings may reuse an id from before the reset.
        EXPECT_EQ(oldIds.count(saved[i].id), 0u) << i;
        GestureBinding sameIdentity = factory[i];
        sameIdentity.id = saved[i].id;
        EXPECT_EQ(saved[i], sameIdentity) << i;
    }
    EXPECT_EQ(appState().settings().bindings, saved);
    // The Space Navigation filter stays selected through the reset, so only its four fresh cards
    // show.
    EXPECT_EQ(view().viewModel().selectedCategory(), GestureCategory::spaceNavigation);
    ASSERT_EQ(view().cards().size(), 4u);
    EXPECT_EQ(card(0).actionMenu()->text(), "Mission Control");
    EXPECT_EQ(card(1).actionMenu()->text(), "Show Desktop");
    for (GestureCard* shown : view().cards()) EXPECT_EQ(shown->status()->text(), "Active");
    EXPECT_EQ(pillTitles().front(), "All (15)");
}

// Cards follow the list by position, not by gesture type, so a repeated gesture gets two
// independent cards.
TEST_F(GestureLibraryViewTests, ShowsTheBindingsThereAreEvenFewerOrRepeated) {
    // A stored list may hold fewer than fifteen bindings, and the same gesture twice.
    setBindings({binding("A", GestureType::threeFingerSwipeUp, GestureCategory::spaceNavigation,
                         GestureAction::missionControl),
                 binding("B", GestureType::twoFingerScroll, GestureCategory::scrolling, GestureAction::scroll),
                 binding("C", GestureType::threeFingerSwipeUp, GestureCategory::spaceNavigation,
                         GestureAction::nextApplication)});
    testing::renderWidget(view(), "gestures/library-short-list");
    // The counts come from the list itself. Two Three-Finger Swipe Up entries give Space
    // Navigation (2), and empty categories still show with (0).
    EXPECT_EQ(pillTitles(), (std::vector<QString>{"All (3)", "Cursor & Clicks (0)", "Scrolling (1)",
                                                  "Space Navigation (2)", "App Switching (0)",
                                                  "Two-Hand Controls (0)", "Safety Controls (0)"}));
    ASSERT_EQ(view().cards().size(), 3u);
    EXPECT_EQ(card(0).actionMenu()->text(), "Mission Control");
    EXPECT_EQ(card(2).actionMenu()->text(), "Next Application");

    // The second card of the same gesture edits its own element only.
    card(2).enabledSwitch()->click();
    EXPECT_TRUE(bindings()[0].isEnabled);
    EXPECT_FALSE(bindings()[2].isEnabled);
    EXPECT_EQ(card(0).status()->text(), "Active");
    EXPECT_EQ(card(2).status()->text(), "Disabled");

    // A category without bindings: an empty grid, header and pills as they were.
    pill(GestureCategory::safety).click();
    EXPECT_TRUE(view().cards().empty());
    EXPECT_TRUE(view().resetButton()->isVisibleTo(&view()));

    // An empty list.
    pill(std::nullopt).click();
    // All is selected again first, so that the empty list is seen through the unfiltered grid.
    setBindings({});
    EXPECT_EQ(pillTitles(), (std::vector<QString>{"All (0)", "Cursor & Clicks (0)", "Scrolling (0)",
                                                  "Space Navigation (0)", "App Switching (0)",
                                                  "Two-Hand Controls (0)", "Safety Controls (0)"}));
    EXPECT_TRUE(view().cards().empty());
    testing::renderWidget(view(), "gestures/library-empty");

    // Reset works even from an empty list and brings back all fifteen bindings.
    view().resetButton()->click();
    EXPECT_EQ(view().cards().size(), 15u);
    EXPECT_EQ(pillTitles().front(), "All (15)");
    // Two saves in total: the switch click and the reset. The setBindings calls in between added
    // none.
    EXPECT_EQ(services().saves.size(), 2u);
}

// Calling view() builds the cards before the settings change, so the update must reach existing
// widgets.
TEST_F(GestureLibraryViewTests, FollowsBindingsChangedElsewhereWithoutSaving) {
    view();
    std::vector<GestureBinding> changed = bindings();
    changed[0].action = GestureAction::rightClick;
    changed[0].isEnabled = false;
    // A change made outside the view is shown on the card but not written back.
    setBindings(changed);
    EXPECT_EQ(card(0).actionMenu()->text(), "Right Click");
    EXPECT_FALSE(card(0).enabledSwitch()->isOn());
    EXPECT_EQ(card(0).status()->text(), "Disabled");
    EXPECT_TRUE(services().saves.empty());
}

// The filter bar is found by its object name, CategoryFilterBar.
TEST_F(GestureLibraryViewTests, InANarrowWindowTheFilterBarScrollsSidewaysWithTheWheel) {
    view().resize(640, 900);  // the detail pane of the smallest main window
    view().show();
    testing::renderWidget(view(), "gestures/library-narrow");
    auto* bar = view().findChild<QScrollArea*>("CategoryFilterBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->horizontalScrollBar()->maximum(), 0);
    // A single wheel notch turned downward (vertical delta -120), with no horizontal part.
    QWheelEvent down(QPointF(10, 10), bar->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, where a scroll area receives wheel events. The bar must turn the
    // vertical delta into a sideways scroll.
    QCoreApplication::sendEvent(bar->viewport(), &down);
    EXPECT_GT(bar->horizontalScrollBar()->value(), 0);
    // Every card still fits its column.
    for (GestureCard* shown : view().cards()) {
        // A card narrower than its minimum size hint would clip its content.
        EXPECT_GE(shown->width(), shown->minimumSizeHint().width());
    }
}

// Counts are kept per category, in pill order after All. The factory list gives 5 + 1 + 4 + 2 + 2
// + 1 = 15.
TEST(BindingCountsTests, CountsTheListAndEachCategory) {
    const BindingCounts factory = BindingCounts::of(VantoSettings::defaultBindings());
    EXPECT_EQ(factory.total, 15);
    // An empty list gives zero in every category.
    EXPECT_EQ(factory.perCategory, (std::array<int, 6>{5, 1, 4, 2, 2, 1}));
    const BindingCounts none = BindingCounts::of({});
    EXPECT_EQ(none.total, 0);
    EXPECT_EQ(none.perCategory, (std::array<int, 6>{}));
}

}  // namespace
}  // namespace vanto
