#include <gtest/gtest.h>

#include <memory>

#include <QAbstractButton>
#include <QListWidget>
#include <QMainWindow>
#include <QScrollBar>

#include "App/RootView.h"
#include "Features/Common/Color.h"
#include "Features/Common/ScrollPage.h"
#include "Features/Settings/SettingsView.h"
#include "Features/Settings/SettingsViewModel.h"
#include "Features/Settings/Tabs/SettingsAdvancedTab.h"
#include "Features/Settings/Tabs/SettingsCursorTab.h"
#include "Features/Settings/Tabs/SettingsGesturesTab.h"
#include "Features/Settings/Tabs/SettingsPointerTab.h"
#include "Features/Settings/Tabs/SettingsPrivacyTab.h"
#include "Features/Settings/Tabs/SettingsScrollingTab.h"
#include "Features/Settings/Tabs/SettingsSystemTab.h"
#include "app/ScreenTestSupport.h"

namespace vanto {
namespace {

/// The colour at a point of a picture rendered at twice the widget's size.
QColor pixelAt(const QImage& image, QPoint widgetPoint) { return image.pixelColor(widgetPoint * 2); }

class SettingsViewTests : public ::testing::Test, protected testing::ScreenFixture {};

TEST_F(SettingsViewTests, TabsShareTheBarAndEachShowsItsViewWithoutSaving) {
    SettingsView view(appState(), services());
    view.resize(900, 1180);
    const QImage first = testing::renderWidget(view);
    ASSERT_EQ(view.tabButtons().size(), 7u);
    EXPECT_EQ(view.viewModel().selectedTab(), "Cursor");
    EXPECT_NE(qobject_cast<SettingsCursorTab*>(view.currentTab()), nullptr);

    // Seven tabs and the space after them share the bar in equal parts, 20 pixels apart.
    const QRect cursor = view.tabButtons()[0]->geometry();
    EXPECT_EQ(cursor.left(), 28);
    EXPECT_EQ(cursor.top(), 14 - 3);  // the name 14 pixels down, with 3 pixels above it for the focus ring
    for (std::size_t i = 1; i < 7; ++i) {
        const QRect button = view.tabButtons()[i]->geometry();
        EXPECT_NEAR(button.width(), cursor.width(), 1) << i;
        EXPECT_NEAR(button.left() - view.tabButtons()[i - 1]->geometry().right() - 1, 20, 1) << i;
    }
    EXPECT_NEAR(cursor.width(), (900 - 2 * 28 - 7 * 20) / 8.0, 1);

    // The selected tab alone is underlined in "171717"; the others' bars are clear.
    const auto underline = [&](const QImage& image, std::size_t tab) {
        const QRect button = view.tabButtons()[tab]->geometry();
        return pixelAt(image, {button.center().x(), button.bottom()}).rgb();
    };
    EXPECT_EQ(underline(first, 0), Color::hex("171717").rgb());
    for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(underline(first, i), QColor(Qt::white).rgb()) << i;

    const std::vector<std::pair<const char*, const QMetaObject*>> tabs = {
        {"Cursor", &SettingsCursorTab::staticMetaObject},     {"Pointer", &SettingsPointerTab::staticMetaObject},
        {"Gestures", &SettingsGesturesTab::staticMetaObject}, {"Scrolling", &SettingsScrollingTab::staticMetaObject},
        {"System", &SettingsSystemTab::staticMetaObject},     {"Privacy", &SettingsPrivacyTab::staticMetaObject},
        {"Advanced", &SettingsAdvancedTab::staticMetaObject},
    };
    const VantoSettings before = appState().settings();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        auto* button = static_cast<QAbstractButton*>(view.tabButtons()[i]);
        EXPECT_EQ(button->text(), tabs[i].first);
        button->click();
        EXPECT_EQ(view.viewModel().selectedTab(), tabs[i].first);
        EXPECT_EQ(view.currentTab()->metaObject(), tabs[i].second);
        // Each tab's picture, as the section shows it.
        const QImage image = testing::renderWidget(view, std::string("settings/settings-") +
                                                             QString(tabs[i].first).toLower().toStdString() + "-tab");
        EXPECT_EQ(underline(image, i), Color::hex("171717").rgb());
        EXPECT_EQ(underline(image, (i + 1) % 7), QColor(Qt::white).rgb());
        button->click();  // the selected one again changes nothing
        EXPECT_EQ(view.currentTab()->metaObject(), tabs[i].second);
    }
    EXPECT_EQ(appState().settings(), before);
    EXPECT_TRUE(services().saves.empty());

    // A name of none of the first six shows the Advanced tab, and no tab is marked.
    view.viewModel().setSelectedTab("Diagnostics");
    EXPECT_NE(qobject_cast<SettingsAdvancedTab*>(view.currentTab()), nullptr);
    const QImage unknown = testing::renderWidget(view);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(underline(unknown, i), QColor(Qt::white).rgb()) << i;
}

TEST_F(SettingsViewTests, EachTabOpensAtItsTopWhereverThePreviousOneWasScrolled) {
    SettingsView view(appState(), services());
    view.resize(900, 240);
    view.show();
    auto* page = view.findChild<ScrollPage*>();
    ASSERT_NE(page, nullptr);
    QScrollBar* scroll = page->verticalScrollBar();
    // A new tab's layouts settle through requests posted one after another.
    const auto settle = [] {
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    };
    for (std::size_t i = 1; i <= view.tabButtons().size(); ++i) {
        auto* button = static_cast<QAbstractButton*>(view.tabButtons()[i % view.tabButtons().size()]);
        SCOPED_TRACE(button->text().toStdString());
        settle();
        ASSERT_GT(scroll->maximum(), 0) << view.viewModel().selectedTab().toStdString();
        scroll->setValue(scroll->maximum());
        button->click();
        settle();
        EXPECT_EQ(scroll->value(), 0);
        // The tab's first part sits below the page's top padding, in view.
        EXPECT_EQ(view.currentTab()->mapTo(page->viewport(), QPoint(0, 0)).y(), 28);
    }
    testing::renderWidget(view, "settings/settings-tab-opened-after-scrolling");
}

TEST_F(SettingsViewTests, LeavingTheSectionAndComingBackOpensTheCursorTab) {
    QMainWindow window;
    auto* root = new RootView(appState(), services());
    window.setCentralWidget(root);
    window.resize(1100, 720);
    window.show();
    appState().setSelectedNav(NavigationSection::settings);
    auto* settings = qobject_cast<SettingsView*>(root->detailView());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->objectName(), "SettingsView");
    static_cast<QAbstractButton*>(settings->tabButtons()[4])->click();
    EXPECT_EQ(settings->viewModel().selectedTab(), "System");

    appState().setSelectedNav(NavigationSection::dashboard);
    appState().setSelectedNav(NavigationSection::settings);
    settings = qobject_cast<SettingsView*>(root->detailView());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->viewModel().selectedTab(), "Cursor");
    EXPECT_NE(qobject_cast<SettingsCursorTab*>(settings->currentTab()), nullptr);
    QCoreApplication::processEvents();  // the new section's view is shown by a posted task
    testing::renderWidget(window, "settings/settings-main-window");
}

}  // namespace
}  // namespace vanto
