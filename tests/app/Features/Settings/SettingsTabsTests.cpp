/*
 * Tests each settings tab as SettingsView::makeTab builds it, wired to the ScreenFixture's app
 * state and to fake services that record every save, install, update check and opened help page.
 * Rows are found by their exact header title. The table-driven tests walk every slider and switch
 * across the tabs, checking the subtitle, range and step, that showing a tab saves nothing, and
 * that each user change saves once with only its own field changed. Further tests cover the chip
 * groups, the pointer tab's collapsing controls, the update card's states, the privacy badges and
 * the advanced tab's actions. The privacy and factory-reset tests build their own app state over a
 * SessionEngine so that tracking sessions really start and stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>

#include "Features/Common/CardHeader.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/Text.h"
#include "Features/Common/ToggleSwitch.h"
#include "Features/Pointer/PointerViewModel.h"
#include "Features/Settings/Components/ActivityIndicator.h"
#include "Features/Settings/Components/PointerStudioPreview.h"
#include "Features/Settings/Components/SettingsSliderRow.h"
#include "Features/Settings/Components/SettingsToggleRow.h"
#include "Features/Settings/SettingsView.h"
#include "Features/Settings/Tabs/SettingsAdvancedTab.h"
#include "Features/Settings/Tabs/SettingsCursorTab.h"
#include "Features/Settings/Tabs/SettingsPointerTab.h"
#include "Features/Settings/Tabs/SettingsPrivacyTab.h"
#include "Features/Settings/Tabs/SettingsSystemTab.h"
#include "app/CoordinatorTestSupport.h"
#include "app/ScreenTestSupport.h"

namespace vanto {
namespace {

constexpr int kTabWidth = 760;

/// One number of the settings as a row edits it, in the settings' own units.
struct Field {
    std::function<double(const VantoSettings&)> get;
    std::function<void(VantoSettings&, double)> set;
};
Field number(double VantoSettings::*field) {
    return {[field](const VantoSettings& s) { return s.*field; }, [field](VantoSettings& s, double v) { s.*field = v; }};
}
Field whole(int VantoSettings::*field) {
    return {[field](const VantoSettings& s) { return static_cast<double>(s.*field); },
            [field](VantoSettings& s, double v) { s.*field = static_cast<int>(v); }};
}
Field pointer(double PointerSettings::*field) {
    return {[field](const VantoSettings& s) { return s.pointer.*field; },
            [field](VantoSettings& s, double v) { s.pointer.*field = v; }};
}

/// One switch of the settings.
struct Flag {
    std::function<bool&(VantoSettings&)> of;
};
Flag flag(bool VantoSettings::*field) {
    return {[field](VantoSettings& s) -> bool& { return s.*field; }};
}
Flag pointerFlag(bool PointerSettings::*field) {
    return {[field](VantoSettings& s) -> bool& { return s.pointer.*field; }};
}

// Returns the first child row of the given type whose header title matches exactly, or null if
// none does. findChildren searches the whole subtree.
template <typename Row>
Row* rowTitled(QWidget& tab, const QString& title) {
    for (Row* row : tab.findChildren<Row*>()) {
        if (row->header()->title()->text() == title) return row;
    }
    return nullptr;
}

// An absent subtitle reads as an empty string, so it can be compared with the expected text.
QString subtitleOf(const CardHeader& header) { return header.subtitle() ? header.subtitle()->text() : QString(); }

class SettingsTabsTests : public ::testing::Test, protected testing::ScreenFixture {
protected:
    /// The tab as the settings view makes it, laid out at a tab's width.
    std::unique_ptr<QWidget> makeTab(const char* name) {
        std::unique_ptr<QWidget> tab(SettingsView::makeTab(name, appState(), services(), nullptr));
        layOut(*tab);
        return tab;
    }
    static void layOut(QWidget& tab) {
        // Sizing at the hint height for the fixed width and rendering once gives child widgets
        // such as sliders real widths before any mouse event is sent.
        tab.resize(kTabWidth, tab.sizeHint().height());
        testing::renderWidget(tab);
    }
};

TEST_F(SettingsTabsTests, EverySliderRowEditsItsFieldOnItsGridAndSavesOncePerStep) {
    struct Case {
        const char* tab;
        const char* title;
        const char* subtitle;
        Field field;
        double lower, upper, step;  // the slider's
        double stored;
        const char* shown;
        double storedAtLower, storedAtUpper;  // what the slider's two ends write, in the field's units
    };
    // Some stored values lie outside their sliders' ranges (4.0, 1000 and 0.2) and must still be
    // shown as stored. Opacity is the only field whose slider units differ from its stored units:
    // 30 to 100 on the slider stores 0.3 to 1.0.
    const Case cases[] = {
        {"Cursor", "Cursor Sensitivity", "Direct multiplier mapping hand movement to cursor travel.",
         number(&VantoSettings::cursorSensitivity), 0.2, 4.0, 0.05, 1.15, "1.15x", 0.2, 4.0},
        {"Cursor", "Smoothing Jitter Cutoff",
         "One Euro minimum cutoff frequency; lower values eliminate hand tremor when still.",
         number(&VantoSettings::smoothingMinCutoff), 0.2, 3.0, 0.1, 4.0, "4.0 Hz", 0.2, 3.0},
        {"Cursor", "Responsiveness Beta",
         "One Euro speed coefficient; higher values eliminate tracking lag during fast hand movements.",
         number(&VantoSettings::smoothingBeta), 0.001, 0.03, 0.001, 0.007, "0.007", 0.001, 0.03},
        {"Cursor", "Dead Zone Margin",
         "Ignores infinitesimal involuntary finger twitches when attempting to stay motionless.",
         number(&VantoSettings::deadZoneRadius), 0.0, 0.02, 0.001, 0.003, "0.003", 0.0, 0.02},
        {"Pointer", "Pointer Size", "Physical pixel diameter of the reticle glyph.", pointer(&PointerSettings::size),
         16, 56, 2, 28, "28 px", 16, 56},
        {"Pointer", "Pointer Opacity", "Translucency level of the floating HUD reticle.",
         pointer(&PointerSettings::opacity), 30, 100, 5, 0.85, "85%", 0.3, 1.0},
        {"Gestures", "Pinch Sensitivity Ratio",
         "Scale-invariant ratio between fingertip contact and rigid palm length (0.32 recommended).",
         number(&VantoSettings::pinchThreshold), 0.18, 0.48, 0.01, 0.32, "0.32", 0.18, 0.48},
        {"Gestures", "Drag Delay Threshold",
         "Duration to hold a pinch before converting a click into a drag operation.",
         whole(&VantoSettings::dragDelayMs), 150, 500, 25, 1000, "1000 ms", 150, 500},
        {"Gestures", "Double Click Window", "Maximum interval between two pinches to register a double click.",
         whole(&VantoSettings::doubleClickWindowMs), 200, 600, 20, 380, "380 ms", 200, 600},
        {"Gestures", "Swipe Velocity Threshold",
         "How fast the open palm must travel to trigger Spaces and Mission Control (lower = easier). 1.0 means one "
         "camera-width per second.",
         number(&VantoSettings::swipeVelocityThreshold), 0.5, 2.5, 0.1, 0.55, "0.6 \u00D7/s", 0.5, 2.5},
        {"Gestures", "Swipe Cooldown Interval", "Cooldown lock preventing accidental consecutive space shifts.",
         whole(&VantoSettings::swipeCooldownMs), 300, 1200, 50, 350, "350 ms", 300, 1200},
        {"Scrolling", "Scroll Velocity Multiplier",
         "Controls how fast pages and documents scroll per centimeter of hand travel.",
         number(&VantoSettings::scrollSpeed), 0.4, 3.0, 0.1, 0.2, "0.2x", 0.4, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case first stores its own value and then clears the save log, so only this row's
        // saves are counted.
        appState().editSettings([&](VantoSettings& s) { c.field.set(s, c.stored); });
        services().saves.clear();
        auto tab = makeTab(c.tab);
        auto* row = rowTitled<SettingsSliderRow>(*tab, c.title);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(subtitleOf(*row->header()), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(row->valueText()->text(), QString::fromUtf8(c.shown));
        EXPECT_DOUBLE_EQ(row->slider()->range().lower, c.lower);
        EXPECT_DOUBLE_EQ(row->slider()->range().upper, c.upper);
        EXPECT_DOUBLE_EQ(row->slider()->step(), c.step);
        EXPECT_TRUE(services().saves.empty());  // showing saves nothing

        CustomSliderBar& slider = *row->slider();
        ASSERT_GT(slider.width(), 0);
        const VantoSettings before = appState().settings();
        // A press at the left edge writes the lower end and saves once. Comparing the full
        // settings with a copy changed in that field alone shows that no other field moved.
        testing::sendMouse(slider, QEvent::MouseButtonPress, {0, 11});
        VantoSettings expected = before;
        c.field.set(expected, c.storedAtLower);
        EXPECT_EQ(appState().settings(), expected);  // that field alone, at the lower end
        ASSERT_EQ(services().saves.size(), 1u);
        EXPECT_EQ(services().saves.back(), appState().settings());

        testing::sendMouse(slider, QEvent::MouseMove, {static_cast<double>(slider.width()), 11});
        testing::sendMouse(slider, QEvent::MouseButtonRelease, {static_cast<double>(slider.width()), 11},
                           Qt::NoButton);
        // A tolerance is used because the stored value can come through a unit conversion.
        EXPECT_NEAR(c.field.get(appState().settings()), c.storedAtUpper, 1e-9);
        ASSERT_EQ(services().saves.size(), 2u);
        EXPECT_EQ(services().saves.back(), appState().settings());

        // Every value a drag writes lies on the slider's grid, counted from zero.
        const double storedPerSliderUnit = c.storedAtUpper / c.upper;
        // Presses every seventh pixel from 0 through the slider's width. Each press is expected to
        // save, which adds width / 7 + 1 saves to the two already made.
        for (int x = 0; x <= slider.width(); x += 7) {
            testing::sendMouse(slider, QEvent::MouseButtonPress, {static_cast<double>(x), 11});
            const double onSlider = c.field.get(appState().settings()) / storedPerSliderUnit;
            // Values are checked as multiples of the step from zero, not from the lower end. With
            // Drag Delay's step of 25 and lower end of 150, 175 passes as 7 steps.
            EXPECT_NEAR(onSlider / c.step, std::round(onSlider / c.step), 1e-6) << x;
        }
        EXPECT_EQ(services().saves.size(), 2u + (slider.width() / 7 + 1));
    }
}

TEST_F(SettingsTabsTests, EverySwitchRowFlipsItsFieldAndSavesOncePerChange) {
    struct Case {
        const char* tab;
        const char* title;
        const char* subtitle;
        Flag field;
    };
    // The native app switcher rows on the Gestures and System tabs edit the same field, so both
    // must flip useNativeAppSwitcher.
    const Case cases[] = {
        {"Cursor", "Adaptive Power Curve Acceleration",
         "Automatically damps micro-jitters during precision tasks while boosting rapid screen-wide sweeps.",
         flag(&VantoSettings::isAdaptiveAcceleration)},
        {"Pointer", "Enable Floating Pointer Overlay HUD",
         "Projects a system-level hardware reticle over apps following your index finger.",
         pointerFlag(&PointerSettings::isEnabled)},
        {"Pointer", "Pinch Contraction & Click Ripple Pulse",
         "Visual spring compression on pinch and expanding ring pulse on mouse click.",
         pointerFlag(&PointerSettings::showClickRipple)},
        {"Gestures", "Native App Switcher", "Triggers the desktop's Alt+Tab instead of Vanto's floating dock overlay.",
         flag(&VantoSettings::useNativeAppSwitcher)},
        {"Scrolling", "Natural Scrolling Direction",
         "Matches touchpad natural scrolling, where content tracks finger movement direction.",
         flag(&VantoSettings::isNaturalScroll)},
        {"Scrolling", "Horizontal Scrolling Support", "Enables horizontal panning when moving parallel fingers sideways.",
         flag(&VantoSettings::isHorizontalScrollEnabled)},
        {"System", "Launch at Login", "Starts Vanto in the background upon user login.",
         flag(&VantoSettings::launchAtLogin)},
        {"System", "Menu Bar Only Mode", "Hides the taskbar entry and main window, leaving only the tray status icon.",
         flag(&VantoSettings::menuBarOnlyMode)},
        {"System", "Native Alt+Tab for App Switcher",
         "Triggers the desktop's native app switcher instead of Vanto's floating dock.",
         flag(&VantoSettings::useNativeAppSwitcher)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        services().saves.clear();
        auto tab = makeTab(c.tab);
        auto* row = rowTitled<SettingsToggleRow>(*tab, c.title);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(subtitleOf(*row->header()), QString::fromUtf8(c.subtitle));
        // The expected copy starts as the current settings, and each click flips only this field
        // in it, so a change to any other field breaks the equality.
        VantoSettings expected = appState().settings();
        EXPECT_EQ(row->toggle()->isOn(), c.field.of(expected));

        for (int click = 1; click <= 2; ++click) {
            row->toggle()->click();
            c.field.of(expected) = !c.field.of(expected);
            EXPECT_EQ(appState().settings(), expected);  // that field alone
            // One save per click: one after the first click, two after the second.
            ASSERT_EQ(services().saves.size(), static_cast<std::size_t>(click));
            EXPECT_EQ(services().saves.back(), expected);
        }
        // A change made elsewhere is drawn, never saved again or flipped back.
        appState().editSettings([&](VantoSettings& s) { c.field.of(s) = !c.field.of(s); });
        // The switch follows an outside edit with no click, showing the opposite of the expected
        // copy, while the save count stays at two.
        EXPECT_EQ(row->toggle()->isOn(), !c.field.of(expected));
        EXPECT_EQ(services().saves.size(), 2u);
        // Restores the field to its value before the case, since later cases share the fixture's
        // state.
        appState().editSettings([&](VantoSettings& s) { c.field.of(s) = c.field.of(expected); });
    }
}

TEST_F(SettingsTabsTests, ModeAndPointerChipsSelectTheirValueAndSaveEvenWhenAlreadySelected) {
    auto cursor = makeTab("Cursor");
    // The chips are reached by casting to the tab's concrete type, because makeTab returns a plain
    // QWidget.
    const auto& modes = static_cast<SettingsCursorTab&>(*cursor).modeChips();
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0]->text(), "Virtual Trackpad (Relative)");
    EXPECT_EQ(modes[1]->text(), "Direct Pointer (Absolute)");
    EXPECT_TRUE(modes[0]->isSelected());
    // The dark fill marks the selected chip and white marks the unselected one.
    EXPECT_EQ(modes[0]->look().fill, Color::hex("171717"));
    EXPECT_EQ(modes[1]->look().fill, QColor(Qt::white));
    modes[1]->click();
    EXPECT_EQ(appState().settings().trackingMode, TrackingMode::directPointer);
    EXPECT_EQ(modes[1]->look().fill, Color::hex("171717"));  // darkened at once
    EXPECT_EQ(modes[0]->look().fill, QColor(Qt::white));
    // Clicking the chip that is already selected saves again, so two clicks give two saves.
    modes[1]->click();
    ASSERT_EQ(services().saves.size(), 2u);
    EXPECT_EQ(services().saves.back().trackingMode, TrackingMode::directPointer);

    services().saves.clear();
    auto tab = makeTab("Pointer");
    auto& pointerTab = static_cast<SettingsPointerTab&>(*tab);
    // Counts selected chips, so each pick can be checked to leave exactly one selected.
    const auto selectedCount = [](const std::vector<ChipButton*>& chips) {
        return std::count_if(chips.begin(), chips.end(), [](ChipButton* chip) { return chip->isSelected(); });
    };
    std::vector<QString> titles;
    for (ChipButton* chip : pointerTab.styleChips()) titles.push_back(chip->text());
    EXPECT_EQ(titles, (std::vector<QString>{"Vision Pro Ring", "Glow Halo", "Laser Dot", "Precision Crosshair"}));
    titles.clear();
    for (ChipButton* chip : pointerTab.themeChips()) titles.push_back(chip->text());
    EXPECT_EQ(titles, (std::vector<QString>{"Pure White", "Electric Cyan", "Apple Mint", "Sunset Orange", "Obsidian"}));
    std::size_t saves = 0;
    // The chips are in the same order as kAllCustomPointerStyles, so chip i selects style i, and
    // each click adds one save.
    for (std::size_t i = 0; i < kAllCustomPointerStyles.size(); ++i) {
        pointerTab.styleChips()[i]->click();
        EXPECT_EQ(appState().settings().pointer.style, kAllCustomPointerStyles[i]);
        EXPECT_EQ(selectedCount(pointerTab.styleChips()), 1);
        EXPECT_TRUE(pointerTab.styleChips()[i]->isSelected());
        EXPECT_EQ(services().saves.size(), ++saves);
    }
    for (std::size_t i = 0; i < kAllPointerThemes.size(); ++i) {
        ChipButton* chip = pointerTab.themeChips()[i];
        chip->click();
        chip->click();  // already selected: written and saved again
        EXPECT_EQ(appState().settings().pointer.theme, kAllPointerThemes[i]);
        EXPECT_EQ(selectedCount(pointerTab.themeChips()), 1);
        EXPECT_EQ(chip->look().dot, Color::hex(hexColor(kAllPointerThemes[i])));  // the swatch in both states
        EXPECT_EQ(chip->look().fill, Color::hex("171717"));
        EXPECT_EQ(pointerTab.preview()->model().settings().theme, kAllPointerThemes[i]);  // the preview follows
        saves += 2;
        EXPECT_EQ(services().saves.size(), saves);
    }
    // After the loop the last theme is selected, so the first chip shows the unselected look.
    EXPECT_EQ(pointerTab.themeChips()[0]->look().fill, Color::hex("FAFAFA"));
    EXPECT_EQ(pointerTab.themeChips()[0]->look().textColor, Color::hex("777777"));
}

TEST_F(SettingsTabsTests, SwitchingTheOverlayOffLeavesThePreviewAndTheSwitchAndKeepsTheValues) {
    appState().editSettings([](VantoSettings& s) {
        s.pointer.size = 40;
        s.pointer.theme = PointerTheme::appleMint;
    });
    auto tab = makeTab("Pointer");
    auto& pointerTab = static_cast<SettingsPointerTab&>(*tab);
    auto* overlaySwitch = rowTitled<SettingsToggleRow>(*tab, "Enable Floating Pointer Overlay HUD");
    ASSERT_NE(overlaySwitch, nullptr);
    // isVisibleTo reports visibility relative to the tab, which itself is never shown on screen.
    EXPECT_TRUE(pointerTab.pointerControls()->isVisibleTo(tab.get()));
    const int openHeight = tab->sizeHint().height();

    overlaySwitch->toggle()->click();
    EXPECT_FALSE(appState().settings().pointer.isEnabled);
    EXPECT_FALSE(pointerTab.pointerControls()->isVisibleTo(tab.get()));
    EXPECT_TRUE(pointerTab.preview()->isVisibleTo(tab.get()));
    // Hiding the pointer controls shrinks the tab's size hint, so the tab collapses instead of
    // keeping blank space.
    EXPECT_LT(tab->sizeHint().height(), openHeight);
    layOut(*tab);
    testing::renderWidget(*tab, "settings/settings-pointer-tab-overlay-off");

    overlaySwitch->toggle()->click();
    EXPECT_TRUE(pointerTab.pointerControls()->isVisibleTo(tab.get()));
    // Turning the overlay back on brings back the controls with the size and theme stored earlier,
    // and the two clicks are the only saves.
    EXPECT_EQ(appState().settings().pointer.size, 40);
    EXPECT_EQ(appState().settings().pointer.theme, PointerTheme::appleMint);
    EXPECT_EQ(services().saves.size(), 2u);
}

TEST_F(SettingsTabsTests, UpdateCardFollowsEveryStatusOfTheUpdater) {
    const ReleaseManifest release{"1.5.0", "def5678", "2025-01-01T00:00:00Z", "https://example.invalid/Vanto-Linux.zip"};
    enum class Control { check, install, progress };
    struct Case {
        AppUpdateStatus status;
        std::optional<QString> message;
        QColor color;
        Control control;
    };
    const QColor grey = Color::hex("777777");
    // Each updater status maps to an optional message with its colour and to exactly one of three
    // controls: a check button, an install button or a progress indicator. Idle shows no message
    // at all.
    const std::vector<Case> cases = {
        {update_status::Idle{}, std::nullopt, {}, Control::check},
        {update_status::Checking{}, "Checking GitHub Releases for newer Linux builds...", grey, Control::progress},
        {update_status::UpToDate{"1.4.0", "abc1234"}, "Vanto is up to date (v1.4.0 \u2022 abc1234).",
         Color::systemGreen(), Control::check},
        {update_status::UpdateAvailable{release},
         "New build available: v1.5.0 (def5678). Ready to install and relaunch.", Color::systemBlue(),
         Control::install},
        {update_status::Failed{"Could not reach update server: timed out"}, "Could not reach update server: timed out",
         Color::systemRed(), Control::check},
        {update_status::Downloading{}, "Downloading latest Vanto-Linux.zip...", grey, Control::progress},
        {update_status::Installing{}, "Verifying code signature and swapping Vanto.app bundle...", grey,
         Control::progress},
    };
    auto tab = makeTab("System");
    auto& system = static_cast<SettingsSystemTab&>(*tab);
    EXPECT_EQ(system.buildLine()->text(),
              "Current Build: v1.4.0 (abc1234) \u2022 Automatically syncs with latest main branch releases.");
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.status));
        // The tab is expected to reflect the new status as soon as the fake services publish it,
        // with no event-loop pass in between.
        services().setUpdateStatus(c.status);
        EXPECT_EQ(system.statusMessage()->isVisibleTo(tab.get()), c.message.has_value());
        if (c.message) {
            EXPECT_EQ(system.statusMessage()->text(), *c.message);
            EXPECT_EQ(system.statusMessage()->color(), c.color);
        }
        EXPECT_EQ(system.checkButton()->isVisibleTo(tab.get()), c.control == Control::check);
        EXPECT_EQ(system.installButton()->isVisibleTo(tab.get()), c.control == Control::install);
        EXPECT_EQ(system.progressIndicator()->isVisibleTo(tab.get()), c.control == Control::progress);
        if (c.control == Control::install) {
            layOut(*tab);
            testing::renderWidget(*tab, "settings/settings-system-tab-update-available");
        }
    }

    // Under the Failed status the check button is visible, and one click asks the services for one
    // update check.
    services().setUpdateStatus(update_status::Failed{"Download failed with non-200 status."});
    system.checkButton()->click();
    EXPECT_EQ(services().updateChecks, 1);

    // The update button installs the release of the status it was drawn for, and names its commit.
    const ReleaseManifest newer{"1.6.0", "0ff1ce7", "", "https://example.invalid/newer.zip"};
    // Two UpdateAvailable statuses arrive in a row, so the button must be redrawn for the second:
    // its label names the newer commit, and a click installs the newer release, not the first.
    services().setUpdateStatus(update_status::UpdateAvailable{release});
    services().setUpdateStatus(update_status::UpdateAvailable{newer});
    EXPECT_EQ(system.installButton()->text(), "Update & Relaunch (0ff1ce7)");
    system.installButton()->click();
    ASSERT_EQ(services().installs.size(), 1u);
    EXPECT_EQ(services().installs[0], newer);
    EXPECT_TRUE(services().saves.empty());
}

/// A coordinator's engine whose permissions a test controls, capture starting at once, recording
/// what the session does.
struct SessionEngine : testing::FakeCoordinatorServices {
    SessionEngine() { startFails = false; }
};

TEST_F(SettingsTabsTests, PrivacyBadgesFollowBothPermissionsAndRefreshStartsAllowedTracking) {
    SessionEngine engine;
    // The stored settings ask for tracking, so the session waits only on the two permissions.
    VantoSettings stored;
    stored.isTrackingEnabled = true;
    // This AppLifecycleManager is separate from the fixture's, but the tab still gets the
    // fixture's services, whose counters record the opened help pages.
    AppLifecycleManager state(engine.coordinatorServices(stored));
    std::unique_ptr<QWidget> tab(SettingsView::makeTab("Privacy", state, services(), nullptr));
    layOut(*tab);
    auto& privacy = static_cast<SettingsPrivacyTab&>(*tab);
    const auto badge = [](const SettingsPrivacyTab::PermissionCard& card) { return card.badge->text(); };
    // The camera card starts as Required, drawn in red on a red fill at 8% opacity.
    EXPECT_EQ(badge(privacy.cameraCard()), "Required");
    EXPECT_EQ(privacy.cameraCard().badge->look().textColor, Color::systemRed());
    EXPECT_EQ(privacy.cameraCard().badge->look().fill, Color::withOpacity(Color::systemRed(), 0.08));
    testing::renderWidget(*tab, "settings/settings-privacy-tab-required");

    // The help pages open; the badges wait for the next reading.
    engine.cameraAuthorized = true;
    // Opening a help page only counts in the services. The badge keeps the last reading even
    // though cameraAuthorized is now true.
    privacy.cameraCard().openButton->click();
    privacy.accessibilityCard().openButton->click();
    EXPECT_EQ(services().cameraSettingsOpened, 1);
    EXPECT_EQ(services().accessibilitySettingsOpened, 1);
    EXPECT_EQ(badge(privacy.cameraCard()), "Required");

    // Either card's refresh reads both permissions again.
    engine.accessibilityTrusted = true;
    privacy.cameraCard().refreshButton->click();
    EXPECT_EQ(badge(privacy.cameraCard()), "Authorized");
    EXPECT_EQ(badge(privacy.accessibilityCard()), "Authorized");
    EXPECT_EQ(privacy.accessibilityCard().badge->look().textColor, Color::systemGreen());
    // Tracking starts on background work, so the test waits for it before reading the state and
    // the capture count.
    state.waitForBackgroundWorkForTesting();
    EXPECT_EQ(state.trackingState(), TrackingState::tracking);  // both granted, tracking on: it starts
    EXPECT_EQ(engine.count("startCapture"), 1);

    // While the camera runs its frames stand for access, whatever the check says; once it has
    // stopped, the check's answer shows.
    engine.cameraAuthorized = false;
    privacy.accessibilityCard().refreshButton->click();
    EXPECT_EQ(badge(privacy.cameraCard()), "Authorized");
    // Stopping the session and waiting for it lets the next refresh take the permission check's
    // false answer at face value.
    state.stopTrackingSession();
    state.waitForBackgroundWorkForTesting();
    privacy.accessibilityCard().refreshButton->click();
    EXPECT_EQ(badge(privacy.cameraCard()), "Required");
    // Permission readings and session changes write no settings, so nothing is saved.
    EXPECT_TRUE(services().saves.empty());
}

TEST_F(SettingsTabsTests, OnboardingAndFilterActionsChangeNoSetting) {
    auto tab = makeTab("Advanced");
    auto& advanced = static_cast<SettingsAdvancedTab&>(*tab);
    const VantoSettings before = appState().settings();
    // Onboarding is presented through the app state, and each reset-filters click is counted on
    // its own, two clicks giving two resets, while no setting changes.
    advanced.onboardingButton()->click();
    EXPECT_TRUE(appState().isOnboardingPresented());
    advanced.resetFiltersButton()->click();
    advanced.resetFiltersButton()->click();
    EXPECT_EQ(services().smoothingResets, 2);
    EXPECT_EQ(appState().settings(), before);
    EXPECT_TRUE(services().saves.empty());
}

TEST_F(SettingsTabsTests, FactoryResetWritesTheFactoryValueOnceAndStopsARunningSession) {
    // Runs once with a live session and once without, to check that a reset stops only a session
    // that is running.
    for (const bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "while tracking" : "while not tracking");
        SessionEngine engine;
        engine.cameraAuthorized = true;
        engine.accessibilityTrusted = true;
        VantoSettings stored;
        stored.isTrackingEnabled = tracking;
        stored.isPaused = false;
        stored.cursorSensitivity = 3.1;
        stored.pointer.theme = PointerTheme::obsidian;
        stored.dragDelayMs = 900;
        // The bindings also differ from the defaults. A reset regenerates them, so the expected
        // value takes the bindings present after the reset, and their identifiers are compared
        // separately.
        stored.bindings[3].isEnabled = false;
        stored.useNativeAppSwitcher = true;
        AppLifecycleManager state(engine.coordinatorServices(stored));
        // With both permissions granted, refreshPermissions starts tracking only when the stored
        // switch is on, and the assertion confirms the starting state.
        state.refreshPermissions();
        state.waitForBackgroundWorkForTesting();
        ASSERT_EQ(state.trackingState(), tracking ? TrackingState::tracking : TrackingState::ready);
        // The selected section is set to settings so the test can check that a reset leaves
        // navigation alone.
        state.setSelectedNav(NavigationSection::settings);

        services().saves.clear();
        std::unique_ptr<QWidget> tab(SettingsView::makeTab("Advanced", state, services(), nullptr));
        auto& advanced = static_cast<SettingsAdvancedTab&>(*tab);
        const std::vector<GestureBinding> oldBindings = state.settings().bindings;
        advanced.factoryResetButton()->click();

        // After a reset the settings should equal the defaults in every field except the bindings,
        // which carry freshly made identifiers. The engine is checked to have received the same
        // settings.
        VantoSettings expected = VantoSettings::defaults();
        expected.bindings = state.settings().bindings;
        EXPECT_EQ(state.settings(), expected);
        EXPECT_EQ(state.engineSettingsForTesting(), expected);
        // The reset saves once, and that save holds the same defaults.
        ASSERT_EQ(services().saves.size(), 1u);
        EXPECT_EQ(services().saves[0], expected);
        for (std::size_t i = 0; i < oldBindings.size(); ++i) {
            EXPECT_NE(state.settings().bindings[i].id, oldBindings[i].id);  // fresh identifiers
        }

        // The switch now reads off: a session that ran is stopped as the switch stops it.
        state.waitForBackgroundWorkForTesting();
        // Tracking is now off, so either way the state ends at ready. The stop-side calls happen
        // only when a session had been running.
        EXPECT_EQ(state.trackingState(), TrackingState::ready);
        EXPECT_EQ(engine.running.load(), false);
        EXPECT_EQ(engine.count("stopCapture"), tracking ? 1 : 0);
        // Held buttons may be released more than once, so only whether a release happened is
        // checked.
        EXPECT_EQ(engine.count("releaseHeldButtons") > 0, tracking);
        EXPECT_EQ(engine.count("hidePointer"), tracking ? 1 : 0);
        EXPECT_EQ(state.selectedNav(), NavigationSection::settings);

        // A second press stores the same values again, with other identifiers.
        advanced.factoryResetButton()->click();
        ASSERT_EQ(services().saves.size(), 2u);
        VantoSettings second = services().saves[1];
        EXPECT_NE(second.bindings[0].id, services().saves[0].bindings[0].id);
        // Copying the bindings from the first save lets every remaining field be compared exactly.
        second.bindings = services().saves[0].bindings;
        EXPECT_EQ(second, services().saves[0]);
        // There is no second stopCapture, because the first reset already stopped the session.
        EXPECT_EQ(engine.count("stopCapture"), tracking ? 1 : 0);
    }
}

}  // namespace
}  // namespace vanto
