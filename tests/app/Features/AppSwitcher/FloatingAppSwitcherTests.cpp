/*
 * Tests the floating app switcher against a fake desktop that counts how often the running
 * applications are listed and records which process identifiers were activated. Each test builds
 * the view with a Binding over a shared bool. When the switcher closes itself, the test sees it as
 * that bool turning false. One test covers cards, placeholder names and activation. The other
 * covers an empty desktop and the close button.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "Features/AppSwitcher/FloatingAppSwitcherView.h"
#include "app/WidgetTestSupport.h"

namespace vanto {
namespace {

/// A desktop with fixed applications that records activations.
class FakeRunningApplications final : public RunningApplications {
public:
    // Returned unchanged on every read, so the tests fill it before the view is built.
    std::vector<RunningApplication> apps;
    std::vector<long> activated;
    // Incremented on each listing, which lets the tests tell that the view lists once when built
    // and again when shown.
    int reads = 0;

    std::vector<RunningApplication> runningApplications() override {
        ++reads;
        return apps;
    }
    // Only the process identifier is kept; the tests compare it with the identifiers given in the
    // entries.
    void activate(const RunningApplication& application) override {
        activated.push_back(application.processIdentifier);
    }
};

TEST(FloatingAppSwitcherTests, ShowsOneCardPerApplicationAndActivatesTheChosenOne) {
    testing::widgetApplication();
    auto desktop = std::make_shared<FakeRunningApplications>();
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(QColor(0, 122, 255));
    // Three entries: named with a filled icon, with neither name nor icon, and named too long for
    // a card; activation is checked by their identifiers 11, 22 and 33.
    desktop->apps = {
        RunningApplication{QString("Files"), icon, 11, {1}},
        RunningApplication{std::nullopt, QImage(), 22, {2}},  // no name, no icon
        RunningApplication{QString("A rather long application name"), QImage(), 33, {3}},
    };
    // Shared so the binding's getter and setter, copied into the view, reach the same flag the
    // test reads afterwards.
    auto shown = std::make_shared<bool>(true);
    FloatingAppSwitcherView view(Binding<bool>{[shown] { return *shown; }, [shown](bool value) { *shown = value; }},
                                 desktop);
    EXPECT_EQ(desktop->reads, 1);  // listed when created
    view.adjustSize();
    const QList<QWidget*> cards = view.cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(view.width(), 480);
    EXPECT_TRUE(cards[0]->styleSheet().contains("#F0F0F0"));
    EXPECT_TRUE(cards[1]->styleSheet().contains("transparent"));
    // An application without a name is shown as "App".
    EXPECT_EQ(cards[1]->findChild<QLabel*>("AppName")->text(), "App");
    // The long name is cut and ends in U+2026, the ellipsis character.
    EXPECT_TRUE(cards[2]->findChild<QLabel*>("AppName")->text().endsWith(QChar(0x2026)));
    testing::renderWidget(view, "switcher/three-applications", QColor(200, 200, 200));

    // Clicking a card both activates that application and writes false through the binding.
    static_cast<QPushButton*>(cards[2])->click();
    EXPECT_EQ(desktop->activated, (std::vector<long>{33}));
    EXPECT_FALSE(*shown);
}

TEST(FloatingAppSwitcherTests, AnEmptyDesktopStillShowsTheHeaderAndTheCloseButtonCloses) {
    testing::widgetApplication();
    auto desktop = std::make_shared<FakeRunningApplications>();
    auto shown = std::make_shared<bool>(true);
    FloatingAppSwitcherView view(Binding<bool>{[shown] { return *shown; }, [shown](bool value) { *shown = value; }},
                                 desktop);
    // Listing happens on showing as well as on construction, so reads goes from 1 to 2.
    view.show();  // appearing lists the applications again
    EXPECT_EQ(desktop->reads, 2);
    EXPECT_TRUE(view.cards().isEmpty());
    testing::renderWidget(view, "switcher/empty", QColor(200, 200, 200));
    // With no cards, the close button is the remaining way to write false through the binding.
    static_cast<QPushButton*>(view.closeButton())->click();
    EXPECT_FALSE(*shown);
}

}  // namespace
}  // namespace vanto
