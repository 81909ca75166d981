/*
 * Checks that a control shows the accent-coloured focus ring only when the keyboard gave it focus,
 * by counting accent pixels in rendered pictures. The custom controls are each set in a window
 * made by `host`, where a plain button stands before them, so Tab and Shift+Tab move focus between
 * the two. The screens' styled controls instead find the stop before them with `previousTabStop`.
 * `expectEveryTabStopRinged` tabs round a whole window and asks `FocusRing::shows` at each stop.
 * The last tests cover the slider's arrow keys and the settings tabs. `showActive` must run before
 * any focus step, because Tab only works in the active window.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "App/RootView.h"
#include "Features/Calibration/CalibrationView.h"
#include "Features/Onboarding/OnboardingView.h"
#include "Features/AppSwitcher/FloatingAppSwitcherView.h"
#include "Features/Common/ButtonLooks.h"
#include "Features/Common/Color.h"
#include "Features/Common/CustomSliderBar.h"
#include "Features/Common/FocusRing.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/ProminentButton.h"
#include "Features/Common/PullDownButton.h"
#include "Features/Common/ToggleSwitch.h"
#include "Features/Common/WizardParts.h"
#include "Features/Dashboard/DashboardSensitivityCard.h"
#include "Features/Dashboard/DashboardView.h"
#include "Features/Gestures/MonochromePillSwitch.h"
#include "Features/Settings/SettingsView.h"
#include "MenuBar/MenuBarPopoverView.h"
#include "app/ScreenTestSupport.h"

namespace vanto {
namespace {

/// Pixels of the accent colour (the ring's line, antialiased or not) in a picture.
int accentPixels(const QImage& image) {
    // A pixel counts when its red, green and blue each lie within 39 of the accent's. The blended
    // edge pixels of an antialiased line are counted along with its solid core.
    const QColor accent = Color::accent();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - accent.red()) < 40 && std::abs(pixel.green() - accent.green()) < 40 &&
                std::abs(pixel.blue() - accent.blue()) < 40) {
                ++count;
            }
        }
    }
    return count;
}

// Only a press is sent, with no release. `sendEvent` delivers it at once, so by the time it
// returns, any focus move the key causes has already happened.
void sendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &press);
}

/// A desktop with two applications, for the switcher's cards.
class TwoApplications final : public RunningApplications {
public:
    // Returns the same two entries on each call. `activate` does nothing, so choosing a card
    // changes no state.
    std::vector<RunningApplication> runningApplications() override {
        return {RunningApplication{QString("Files"), QImage(), 11, {1}},
                RunningApplication{QString("Terminal"), QImage(), 22, {2}}};
    }
    void activate(const RunningApplication&) override {}
};

/// The control before `control` that Tab stops at, in its window's focus chain.
QWidget* previousTabStop(QWidget& control) {
    // The chain is circular, so the walk runs backwards from the widget before `control` until it
    // comes round to `control` again. A stop must have the TabFocus bit in its policy and be
    // visible and enabled. If none qualifies, the result is nullptr.
    for (QWidget* widget = control.previousInFocusChain(); widget != &control;
         widget = widget->previousInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled()) return widget;
    }
    return nullptr;
}

// The fixture's `on_` and `value_` hold the state that the switches' and sliders' lambdas read and
// write, so it outlives each made control.
class FocusRingTests : public ::testing::Test, protected testing::ScreenFixture {
protected:
    /// A window with a plain button before `control`, shown and active.
    QWidget& host(QWidget* control) {
        // Assigning the pointer destroys the earlier window together with its children, including
        // the previous case's control. `before_` is parented and laid out before `control`, so it
        // comes first in the focus chain and Tab from it reaches `control`.
        window_ = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window_.get());
        before_ = new PlainButton("Before", darkButtonLook(10, 5), {}, window_.get());
        layout->addWidget(before_);
        control->setParent(window_.get());
        layout->addWidget(control);
        showActive(*window_);
        return *window_;
    }

    /// Shows `window` and makes it the active one, where focus and Tab work.
    static void showActive(QWidget& window) {
        window.show();
        window.activateWindow();
        // Lets the show and activation events arrive before the caller sets focus.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window_;
    PlainButton* before_ = nullptr;
    bool on_ = false;
    double value_ = 0.5;
};

/// Every control that takes the keyboard's focus shows the ring when Tab brings focus to it, and
/// none when a mouse click does or when it has none. A switch clicked looks as it does unfocused.
TEST_F(FocusRingTests, ControlsRingKeyboardFocusOnly) {
    // `make` returns a widget without a parent; `host` reparents it into the window, which then
    // owns it.
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
    };
    const std::vector<Case> cases = {
        {"chip", [] { return new PlainButton("Open Settings", darkButtonLook(10, 5), {}); }},
        {"prominent", [] { return new ProminentButton("Continue", Color::hex("171717"), {}); }},
        {"symbol",
         [] {
             const ChipLook bare = ChipLook().withSymbol("xmark.circle.fill", 18, Color::hex("CCCCCC")).padded(0, 0);
             return new PlainButton(QString(), bare, {});
         }},
        {"switch",
         [this] {
             return new ToggleSwitch([this] { return on_; }, [this] { on_ = !on_; });
         }},
        {"pill-switch",
         [this] {
             return new MonochromePillSwitch([this] { return on_; }, [this] { on_ = !on_; });
         }},
        {"pull-down",
         [] { return new PullDownButton("Point & Glide", PullDownLook{}, {"One", "Two"}, {}); }},
        {"slider",
         [this] {
             // The binding is built from a getter and a setter over `value_`. It has a range of 0
             // to 1 and a step of 0.1, and no commit callback.
             return new CustomSliderBar({[this] { return value_; }, [this](double v) { value_ = v; }},
                                        {0, 1}, 0.1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A click in the previous case may have toggled a switch, so each case starts with it off.
        on_ = false;
        QWidget* control = c.make();
        host(control);
        before_->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(before_->hasFocus());
        // `before_` got focus by a non-keyboard reason, so it must not show a ring either.
        EXPECT_EQ(accentPixels(testing::renderWidget(*before_)), 0);

        // Kept for comparison after focus leaves again, to prove the ring leaves no trace.
        const QImage unfocused = testing::renderWidget(*control);
        EXPECT_EQ(accentPixels(unfocused), 0);
        sendKey(*before_, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
        const QImage ringed = testing::renderWidget(*control, std::string("common/focus-ring-") + c.name);
        // More than 100 pixels, so a drawn ring line passes the check but a few stray accent
        // pixels do not.
        EXPECT_GT(accentPixels(ringed), 100);
        // Shift+Tab hands focus back by keyboard, so `before_` now shows its own ring.
        sendKey(*control, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_TRUE(before_->hasFocus());
        EXPECT_GT(accentPixels(testing::renderWidget(*before_)), 0);
        EXPECT_TRUE(testing::renderWidget(*control) == unfocused);

        // A click gives the switches and the slider focus, and shows no ring nor any other outline.
        const QPointF middle(control->width() / 2.0, control->height() / 2.0);
        // `sendMouse` goes straight to the widget, so the focus a real click would give is set
        // here by hand, with the mouse reason. This is done only for controls whose policy accepts
        // click focus.
        if (control->focusPolicy() & Qt::ClickFocus) control->setFocus(Qt::MouseFocusReason);
        testing::sendMouse(*control, QEvent::MouseButtonPress, middle);
        // Qt::NoButton is passed because no button is held any more after a release.
        testing::sendMouse(*control, QEvent::MouseButtonRelease, middle, Qt::NoButton);
        const QImage clicked = testing::renderWidget(*control);
        // The click may have changed the control, for example by toggling a switch. So later
        // checks compare against `clicked`, not `unfocused`.
        EXPECT_EQ(accentPixels(clicked), 0);
        control->clearFocus();
        EXPECT_TRUE(testing::renderWidget(*control) == clicked);
        // If the click opened a menu among the control's children, it is closed so that it holds
        // no focus going into the next case.
        if (QMenu* menu = control->findChild<QMenu*>()) menu->close();
    }
}

/// The screens' controls that Qt's style paints (the tray panel's and the switcher's buttons, the
/// checkbox, the sidebar) and the dashboard's bare pause button: each shows the ring when Tab
/// reaches it from the stop before it, and neither the ring nor the style's own outline when a
/// click gives it focus.
TEST_F(FocusRingTests, ScreensRingEveryControlThatTabReaches) {
    appState().editSettings([](VantoSettings& settings) { settings.isTrackingEnabled = true; });
    MenuBarPopoverView popover(appState(), {}, {});
    DashboardView dashboard(appState(), services());
    dashboard.resize(900, 1200);
    RootView root(appState(), services());
    root.resize(1100, 720);
    // A binding that reads true and ignores writes. The application list comes from the two-entry
    // fake.
    FloatingAppSwitcherView switcher(Binding<bool>{[] { return true; }, [](bool) {}},
                                     std::make_shared<TwoApplications>());
    struct Case {
        const char* name;
        QWidget* window;
        std::function<QWidget*()> control;  // asked once the window shows (the switcher's cards are made then)
        // The thresholds differ because each control's ring runs around a shape of a different
        // size.
        int minimumRingPixels;
    };
    const std::vector<Case> cases = {
        {"popover-start-stop", &popover, [&]() -> QWidget* { return popover.startStopButton(); }, 400},
        {"popover-pause", &popover, [&]() -> QWidget* { return popover.pauseButton(); }, 400},
        {"popover-dashboard", &popover, [&]() -> QWidget* { return popover.dashboardButton(); }, 400},
        {"popover-quit", &popover, [&]() -> QWidget* { return popover.quitButton(); }, 100},
        {"switcher-close", &switcher, [&]() -> QWidget* { return switcher.closeButton(); }, 20},
        {"switcher-card", &switcher, [&]() -> QWidget* { return switcher.cards().value(1); }, 200},
        {"dashboard-pause", &dashboard, [&]() -> QWidget* { return dashboard.pauseButton(); }, 150},
        {"dashboard-checkbox", &dashboard, [&]() -> QWidget* { return dashboard.sensitivityCard()->accelerationCheckbox(); }, 30},
        {"sidebar", &root, [&]() -> QWidget* { return root.sectionList(); }, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases sharing a window follow each other, so the window is switched only when it
        // changes. The active one is hidden first so that `showActive` can make the new window
        // active.
        if (!c.window->isActiveWindow()) {
            if (QWidget* active = QApplication::activeWindow()) active->hide();
            showActive(*c.window);
        }
        QWidget* control = c.control();
        ASSERT_NE(control, nullptr);
        // These controls sit in their own screens with no host button, so Tab starts from the real
        // stop before them.
        QWidget* before = previousTabStop(*control);
        ASSERT_NE(before, nullptr);
        // A non-keyboard reason, so this starting stop should not itself show a ring.
        before->setFocus(Qt::OtherFocusReason);
        const QImage unfocused = testing::renderWidget(*control);
        EXPECT_EQ(accentPixels(unfocused), 0);

        sendKey(*before, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_GT(accentPixels(testing::renderWidget(*control, std::string("common/focus-ring-") + c.name)),
                  c.minimumRingPixels);
        sendKey(*control, Qt::Key_Tab, Qt::ShiftModifier);
        // After Shift+Tab, the control must look exactly as it did before it was focused.
        EXPECT_TRUE(testing::renderWidget(*control) == unfocused);

        // Focus given with the mouse reason must paint neither the ring nor the style's own focus
        // outline.
        control->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_TRUE(testing::renderWidget(*control) == unfocused);
    }
}

/// Tab from `start` round its window, back to it: every stop shows the ring, so no scroll page or
/// other control takes the keyboard unseen.
void expectEveryTabStopRinged(QWidget& start) {
    // If `start` already held focus, `setFocus` would change nothing. Clearing it first makes the
    // focus arrive anew with the Tab reason.
    start.clearFocus();
    start.setFocus(Qt::TabFocusReason);
    int stops = 0;
    // The cap of 200 stops turns a chain that never comes back to `start` into a failure rather
    // than an endless loop.
    for (; stops < 200; ++stops) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(FocusRing::shows(*focused))
            << focused->metaObject()->className() << " " << focused->objectName().toStdString();
        sendKey(*focused, Qt::Key_Tab);
        // Coming back to `start` ends the round; `stops` then counts the stops visited before it.
        if (QApplication::focusWidget() == &start) break;
    }
    EXPECT_LT(stops, 200);  // back at the start
}

TEST_F(FocusRingTests, TabStopsOnlyWhereTheRingShows) {
    RootView root(appState(), services());
    root.resize(1100, 720);
    showActive(root);
    // Each sidebar section is shown in turn. `processEvents` lets the page switch settle before
    // the walk starts from the sidebar.
    for (int section = 0; section < root.sectionList()->count(); ++section) {
        root.sectionList()->setCurrentRow(section);
        QCoreApplication::processEvents();
        SCOPED_TRACE(root.sectionList()->currentItem()->text().toStdString());
        expectEveryTabStopRinged(*root.sectionList());
    }

    // The walkthrough and the calibration sheet, on each step they reach.
    bool presented = true;
    // Both sheets share the one `presented` flag, which stays true.
    OnboardingView walkthrough(appState(), services(), Binding<bool>::to(presented));
    CalibrationView calibration(appState(), services(), Binding<bool>::to(presented));
    // Casting both sheets to `QWidget*` gives the two tuples one type, so they can form one braced
    // list.
    for (auto [name, sheet, footer] : {std::tuple{"walkthrough", static_cast<QWidget*>(&walkthrough), walkthrough.footer()},
                                       std::tuple{"calibration", static_cast<QWidget*>(&calibration), calibration.footer()}}) {
        root.hide();
        showActive(*sheet);
        // Clicking the primary button moves to the next step. The walk stops after 7 steps, or
        // earlier at a step whose primary button is disabled.
        for (int step = 0; step < 7; ++step) {
            SCOPED_TRACE(std::string(name) + " step " + std::to_string(step));
            expectEveryTabStopRinged(*footer->primaryButton());
            if (!footer->primaryButton()->isEnabled()) break;
            footer->primaryButton()->click();
            QCoreApplication::processEvents();
        }
        sheet->hide();
    }
}

TEST_F(FocusRingTests, SlidersStepWithTheArrowKeysWithinTheirRange) {
    int commits = 0;
    auto* slider = new CustomSliderBar({[this] { return value_; }, [this](double v) { value_ = v; }}, {0.2, 4.0}, 0.05,
                                       [&] { ++commits; });
    host(slider);
    slider->setFocus(Qt::TabFocusReason);
    struct Step {
        int key;
        double before;
        double after;
    };
    // Traced with step 0.05: right from 1.02 goes to 1.05, the next multiple, not to 1.07. Left
    // from 9.0 is clamped to 4.0, and right from 0.0 is raised to 0.2. At 0.2 going left and at
    // 4.0 going right the value stays.
    const Step steps[] = {
        {Qt::Key_Right, 1.0, 1.05}, {Qt::Key_Up, 1.0, 1.05},   {Qt::Key_Left, 1.0, 0.95},
        {Qt::Key_Down, 1.0, 0.95},  {Qt::Key_Right, 1.02, 1.05}, {Qt::Key_Left, 0.2, 0.2},
        {Qt::Key_Right, 4.0, 4.0},  {Qt::Key_Left, 9.0, 4.0},   {Qt::Key_Right, 0.0, 0.2},
    };
    for (const Step& step : steps) {
        value_ = step.before;
        sendKey(*slider, step.key);
        EXPECT_DOUBLE_EQ(value_, step.after) << step.key << " from " << step.before;
    }
    EXPECT_EQ(commits, 7);  // not at the ends, where the value stays
    const double before = value_;
    // A key that is not an arrow leaves the value as it was.
    sendKey(*slider, Qt::Key_A);
    EXPECT_EQ(value_, before);
}

TEST_F(FocusRingTests, SettingsTabsRingTheTabThatTabReaches) {
    SettingsView view(appState(), services());
    view.resize(900, 400);
    showActive(view);
    QWidget* first = view.tabButtons()[0];
    QWidget* second = view.tabButtons()[1];
    // Mouse-reason focus, so the first tab shows no ring.
    first->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(accentPixels(testing::renderWidget(*first)), 0);
    sendKey(*first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    // More accent pixels than two rows the tab's width: a ring along its edges, not a single line.
    EXPECT_GT(accentPixels(testing::renderWidget(*second)), 2 * second->width());
    testing::renderWidget(view, "settings/settings-tab-keyboard-focus");
}

}  // namespace
}  // namespace vanto
