/*
 * Checks the settings model in memory, with no store involved. It covers enumeration titles and
 * their exact parsing, the factory binding list, the default settings value, the four tuning
 * presets, applyProfile and PointerSettings clamping. expectTitles ties each kAll array to
 * declaration order and checks that title(), toString() and the matching FromString parser agree.
 * Whole VantoSettings values are compared with ==, which includes binding identifiers, so separate
 * defaults are made equal only by copying one value's bindings into the other.
 */
#include <cmath>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Configuration/VantoSettings.h"

namespace vanto {
namespace {

// Every enumeration: its titles in declaration order, each converting back to its case.
template <typename Enum, std::size_t N, typename FromString>
void expectTitles(const std::array<Enum, N>& all, const std::vector<std::string>& titles, FromString fromString) {
    // Stops before the loop when the counts differ, since the loop indexes titles up to N.
    ASSERT_EQ(all.size(), titles.size());
    for (std::size_t index = 0; index < N; ++index) {
        // The enumerator's numeric value equals its array position, so each kAll array lists every
        // case in declaration order starting at 0.
        EXPECT_EQ(static_cast<std::size_t>(all[index]), index);
        EXPECT_EQ(title(all[index]), titles[index]);
        EXPECT_EQ(toString(all[index]), titles[index]);
        // Parsing must be the exact inverse of the title, for every case.
        EXPECT_EQ(fromString(titles[index]), all[index]) << titles[index];
    }
}

TEST(SettingsModelTests, EnumerationTitlesAreExactAndConvertBack) {
    expectTitles(kAllGestureActions,
                 {"Point & Glide Cursor", "Left Click", "Double Click", "Right Click", "Drag and Drop", "Scroll",
                  "Zoom In / Out", "Mission Control", "Show Desktop", "Previous Space", "Next Space",
                  "Next Application", "Previous Application", "Toggle App Switcher", "Pause / Resume", "No Action"},
                 gestureActionFromString);
    expectTitles(kAllGestureTypes,
                 {"Index Pointing", "Thumb-Index Pinch", "Pinch & Drag", "Thumb-Middle Pinch", "Thumb-Middle Zoom",
                  "Double Pinch", "Two-Finger Scroll", "Three-Finger Swipe Up", "Three-Finger Swipe Down",
                  "Three-Finger Swipe Left", "Three-Finger Swipe Right", "Four-Finger Swipe Left",
                  "Four-Finger Swipe Right", "Two-Hand Zoom", "Open Palms Hold"},
                 gestureTypeFromString);
    expectTitles(kAllGestureCategories,
                 {"Cursor & Clicks", "Scrolling", "Space Navigation", "App Switching", "Two-Hand Controls",
                  "Safety Controls"},
                 gestureCategoryFromString);
    expectTitles(kAllProfileKinds, {"Balanced", "Precision", "Fast", "Presentation", "Custom"},
                 profileKindFromString);
    expectTitles(kAllTrackingModes, {"Virtual Trackpad (Relative)", "Direct Pointer (Absolute)"},
                 trackingModeFromString);
    expectTitles(kAllCustomPointerStyles, {"Vision Pro Ring", "Glow Halo", "Laser Dot", "Precision Crosshair"},
                 customPointerStyleFromString);
    expectTitles(kAllPointerThemes, {"Pure White", "Electric Cyan", "Apple Mint", "Sunset Orange", "Obsidian"},
                 pointerThemeFromString);

    std::vector<std::string> colors;
    for (PointerTheme theme : kAllPointerThemes) colors.emplace_back(hexColor(theme));
    // One six-digit uppercase hex colour per theme, in kAllPointerThemes order.
    EXPECT_EQ(colors, (std::vector<std::string>{"FFFFFF", "00E5FF", "30D158", "FF9500", "171717"}));
}

// Only the exact display title parses. Case names such as "none" or "indexPointing", lowercase
// forms, a trailing space and the empty string all give nullopt.
TEST(SettingsModelTests, CaseNamesAndNearMissesMatchNoCase) {
    EXPECT_EQ(gestureActionFromString("none"), std::nullopt);
    EXPECT_EQ(gestureActionFromString("no action"), std::nullopt);
    EXPECT_EQ(gestureActionFromString("No Action "), std::nullopt);
    EXPECT_EQ(gestureTypeFromString("indexPointing"), std::nullopt);
    EXPECT_EQ(gestureCategoryFromString(""), std::nullopt);
    EXPECT_EQ(customPointerStyleFromString("crosshair"), std::nullopt);
    EXPECT_EQ(profileKindFromString("balanced"), std::nullopt);
    EXPECT_EQ(trackingModeFromString("trackpad"), std::nullopt);
}

// Two calls must give the same content in the same order, but with freshly generated identifiers.
TEST(SettingsModelTests, FactoryBindingsAreFifteenFreshOnesInFactoryOrder) {
    const auto first = VantoSettings::defaultBindings();
    const auto second = VantoSettings::defaultBindings();
    ASSERT_EQ(first.size(), 15u);
    ASSERT_EQ(second.size(), 15u);

    using T = GestureType;
    using C = GestureCategory;
    using A = GestureAction;
    const std::vector<std::tuple<T, C, A>> expected = {
        {T::indexPointing, C::cursorAndClick, A::moveCursor},
        {T::thumbIndexPinch, C::cursorAndClick, A::leftClick},
        {T::pinchAndDrag, C::cursorAndClick, A::startOrUpdateDrag},
        {T::doublePinch, C::cursorAndClick, A::doubleClick},
        {T::thumbMiddlePinch, C::cursorAndClick, A::rightClick},
        {T::twoFingerScroll, C::scrolling, A::scroll},
        {T::threeFingerSwipeUp, C::spaceNavigation, A::missionControl},
        {T::threeFingerSwipeDown, C::spaceNavigation, A::showDesktop},
        {T::threeFingerSwipeLeft, C::spaceNavigation, A::nextSpace},
        {T::threeFingerSwipeRight, C::spaceNavigation, A::previousSpace},
        {T::fourFingerSwipeLeft, C::appSwitching, A::nextSpace},
        {T::fourFingerSwipeRight, C::appSwitching, A::previousSpace},
        {T::thumbMiddleZoom, C::twoHand, A::zoom},
        {T::twoHandZoom, C::twoHand, A::zoom},
        {T::openPalmsPause, C::safety, A::toggleTrackingPause},
    };
    // Uppercase version-4 UUID form: the third group starts with 4 and the fourth with 8, 9, A or
    // B.
    const std::regex uuid("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::set<std::string> identifiers;
    std::set<GestureType> types;
    for (std::size_t i = 0; i < 15; ++i) {
        const auto& [type, category, action] = expected[i];
        for (const auto* list : {&first, &second}) {
            const GestureBinding& binding = (*list)[i];
            EXPECT_EQ(binding.gestureType, type) << i;
            EXPECT_EQ(binding.category, category) << i;
            EXPECT_EQ(binding.action, action) << i;
            EXPECT_TRUE(binding.isEnabled);
            EXPECT_EQ(binding.cooldownMs, 300);
            EXPECT_TRUE(std::regex_match(binding.id, uuid)) << binding.id;
            identifiers.insert(binding.id);
            types.insert(binding.gestureType);
        }
    }
    // 15 bindings in each of 2 lists gives 30, so no identifier repeats within a list or between
    // the two calls.
    EXPECT_EQ(identifiers.size(), 30u);  // distinct within and across lists
    // Every gesture type has exactly one factory binding.
    EXPECT_EQ(types.size(), kAllGestureTypes.size());
    // The lists can only differ through their identifiers, since all other fields were checked
    // equal above.
    EXPECT_NE(first, second);
}

TEST(SettingsModelTests, DefaultSettingsCarryTheFactoryValues) {
    // The factory value, as the settings' factory reset writes it: every field, in declaration order.
    const VantoSettings settings = VantoSettings::defaults();
    // Schema version 4 is the current one, so a fresh default never needs migration.
    const VantoSettings factory{
        .isTrackingEnabled = false,
        .isPaused = false,
        .selectedProfileKind = ProfileKind::balanced,
        .trackingMode = TrackingMode::trackpad,
        .cursorSensitivity = 1.15,
        .isAdaptiveAcceleration = true,
        .smoothingMinCutoff = 1.0,
        .smoothingBeta = 0.007,
        .deadZoneRadius = 0.003,
        .activeRegionX = 0.15,
        .activeRegionY = 0.15,
        .activeRegionWidth = 0.7,
        .activeRegionHeight = 0.7,
        .pointer = PointerSettings{.isEnabled = true,
                                   .style = CustomPointerStyle::visionProRing,
                                   .theme = PointerTheme::pureWhite,
                                   .size = 28,
                                   .showClickRipple = true,
                                   .showMotionTrail = false,
                                   .opacity = 0.85},
        .pinchThreshold = 0.32,
        .dragDelayMs = 250,
        .doubleClickWindowMs = 380,
        .scrollSpeed = 1.0,
        .isNaturalScroll = true,
        .isHorizontalScrollEnabled = true,
        .swipeVelocityThreshold = 0.55,
        .swipeCooldownMs = 350,
        .useNativeAppSwitcher = false,
        .launchAtLogin = false,
        .menuBarOnlyMode = false,
        .showCameraPreview = false,
        .showJointOverlay = true,
        .showDiagnosticsOverlay = false,
        .bindings = settings.bindings,  // fresh identifiers: compared by the factory-bindings test
        .schemaVersion = 4,
    };
    // On failure, both values are printed as encoded JSON. value_or guards against a value that
    // does not encode.
    EXPECT_EQ(settings, factory) << "factory:  " << factory.encoded().value_or("?") << "\ndefaults: "
                                 << settings.encoded().value_or("?");
    EXPECT_EQ(settings.bindings.size(), 15u);
    EXPECT_EQ(VantoSettings::currentSchemaVersion(), 4);

    // The balanced preset is the factory tuning: applying it changes nothing.
    VantoSettings applied = settings;
    // The balanced preset already matches the factory tuning and selected kind, so == still holds
    // after applying it.
    applied.applyProfile(GestureProfile::balanced());
    EXPECT_EQ(applied, settings);

    // Separate default values differ only in their binding identifiers.
    VantoSettings other = VantoSettings::defaults();
    // Each defaults() call creates new binding identifiers, so two defaults differ until one
    // value's bindings are copied into the other.
    EXPECT_NE(other, settings);
    other.bindings = settings.bindings;
    EXPECT_EQ(other, settings);
}

TEST(SettingsModelTests, PresetsHoldTheirValuesAndLieInsideTheLoadLimits) {
    struct Row {
        GestureProfile profile;
        ProfileKind kind;
        std::vector<double> values;  // sensitivity, cutoff, beta, scroll, pinch, drag, swipe
    };
    const std::vector<Row> rows = {
        {GestureProfile::balanced(), ProfileKind::balanced, {1.15, 1.0, 0.007, 1.0, 0.32, 250, 0.55}},
        {GestureProfile::precision(), ProfileKind::precision, {0.85, 0.6, 0.003, 0.75, 0.28, 320, 0.75}},
        {GestureProfile::fast(), ProfileKind::fast, {1.6, 1.5, 0.015, 1.4, 0.35, 200, 0.45}},
        {GestureProfile::presentation(), ProfileKind::presentation, {1.0, 1.2, 0.005, 0.9, 0.3, 350, 0.65}},
    };
    for (const auto& row : rows) {
        const auto& p = row.profile;
        EXPECT_EQ(p.kind, row.kind);
        EXPECT_EQ(p.id(), title(row.kind));
        EXPECT_FALSE(p.description.empty());
        // dragDelayMs is cast so that all seven tuning values compare as one vector of doubles.
        EXPECT_EQ((std::vector<double>{p.cursorSensitivity, p.smoothingMinCutoff, p.smoothingBeta, p.scrollSpeed,
                                       p.pinchThreshold, static_cast<double>(p.dragDelayMs),
                                       p.swipeVelocityThreshold}),
                  row.values);
        // preset(kind) must return the same value as the named factory function.
        EXPECT_EQ(GestureProfile::preset(row.kind), p);

        // A preset applied to default settings must survive sanitize unchanged, which means its
        // values already lie inside the clamp limits used when loading.
        VantoSettings settings;
        settings.applyProfile(p);
        VantoSettings clamped = settings;
        clamped.sanitize();
        EXPECT_EQ(clamped, settings) << p.id();
        // Every preset keeps its swipe threshold at or below 0.8.
        EXPECT_LE(p.swipeVelocityThreshold, 0.8);
    }
    // Custom has no preset of its own.
    EXPECT_EQ(GestureProfile::preset(ProfileKind::custom), std::nullopt);
    EXPECT_EQ(GestureProfile::precision().id(), "Precision");
    EXPECT_EQ(GestureProfile::balanced().description,
              "Optimal balance of precision and fluid responsiveness for everyday use.");
}

// applyProfile sets the selected kind and seven tuning values. Other fields, such as the dead zone
// and the paused flag, keep what they held.
TEST(SettingsModelTests, ApplyProfileCopiesOnlyTheTuningValues) {
    VantoSettings settings;
    settings.deadZoneRadius = 0.01;
    settings.isPaused = true;
    VantoSettings expected = settings;
    settings.applyProfile(GestureProfile::fast());
    expected.selectedProfileKind = ProfileKind::fast;
    expected.cursorSensitivity = 1.6;
    expected.smoothingMinCutoff = 1.5;
    expected.smoothingBeta = 0.015;
    expected.scrollSpeed = 1.4;
    expected.pinchThreshold = 0.35;
    expected.dragDelayMs = 200;
    expected.swipeVelocityThreshold = 0.45;
    EXPECT_EQ(settings, expected);

    // Custom records the kind and keeps the values; nothing is clamped.
    settings.cursorSensitivity = 9;
    // With kind custom, applyProfile records the kind but copies none of the values. Sensitivity
    // stays 9 instead of fast's 1.6, and 9 is not clamped to 4 either.
    GestureProfile custom = GestureProfile::fast();
    custom.kind = ProfileKind::custom;
    settings.applyProfile(custom);
    EXPECT_EQ(settings.selectedProfileKind, ProfileKind::custom);
    EXPECT_EQ(settings.cursorSensitivity, 9);
}

TEST(SettingsModelTests, PointerSanitizeClampsSizeAndOpacity) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double size, opacity, expectedSize, expectedOpacity;
    };
    // Size clamps to 16–64 and opacity to 0.2–1. NaN falls to the lower bound of both, +inf goes
    // to 64 and -inf to 0.2, and exact bounds and inside values stay. For example, {12, 0} becomes
    // {16, 0.2}.
    for (const Row& row : std::vector<Row>{{12, 0, 16, 0.2},
                                           {80, 1.5, 64, 1},
                                           {16, 0.2, 16, 0.2},
                                           {64, 1, 64, 1},
                                           {nan, nan, 16, 0.2},
                                           {inf, -inf, 64, 0.2},
                                           {30, 0.5, 30, 0.5}}) {
        PointerSettings pointer;
        pointer.size = row.size;
        pointer.opacity = row.opacity;
        pointer.sanitize();
        EXPECT_EQ(pointer.size, row.expectedSize) << row.size;
        EXPECT_EQ(pointer.opacity, row.expectedOpacity) << row.opacity;
    }
}

}  // namespace
}  // namespace vanto
