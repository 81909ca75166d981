#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vanto {

// Each enumerator's title is at once its display text and its stored value; turning
// a stored string back into an enumerator is an exact, case-sensitive match.

/// What a gesture can do.
enum class GestureAction {
    moveCursor,
    leftClick,
    doubleClick,
    rightClick,
    startOrUpdateDrag,
    scroll,
    zoom,
    missionControl,
    showDesktop,
    previousSpace,
    nextSpace,
    nextApplication,
    previousApplication,
    toggleAppSwitcher,
    toggleTrackingPause,
    none,
};

inline constexpr std::array<GestureAction, 16> kAllGestureActions = {
    GestureAction::moveCursor,          GestureAction::leftClick,         GestureAction::doubleClick,
    GestureAction::rightClick,          GestureAction::startOrUpdateDrag, GestureAction::scroll,
    GestureAction::zoom,                GestureAction::missionControl,    GestureAction::showDesktop,
    GestureAction::previousSpace,       GestureAction::nextSpace,         GestureAction::nextApplication,
    GestureAction::previousApplication, GestureAction::toggleAppSwitcher, GestureAction::toggleTrackingPause,
    GestureAction::none};

/// The kinds of hand gesture.
enum class GestureType {
    indexPointing,
    thumbIndexPinch,
    pinchAndDrag,
    thumbMiddlePinch,
    thumbMiddleZoom,
    doublePinch,
    twoFingerScroll,
    threeFingerSwipeUp,
    threeFingerSwipeDown,
    threeFingerSwipeLeft,
    threeFingerSwipeRight,
    fourFingerSwipeLeft,
    fourFingerSwipeRight,
    twoHandZoom,
    openPalmsPause,
};

inline constexpr std::array<GestureType, 15> kAllGestureTypes = {
    GestureType::indexPointing,         GestureType::thumbIndexPinch,      GestureType::pinchAndDrag,
    GestureType::thumbMiddlePinch,      GestureType::thumbMiddleZoom,      GestureType::doublePinch,
    GestureType::twoFingerScroll,       GestureType::threeFingerSwipeUp,   GestureType::threeFingerSwipeDown,
    GestureType::threeFingerSwipeLeft,  GestureType::threeFingerSwipeRight, GestureType::fourFingerSwipeLeft,
    GestureType::fourFingerSwipeRight,  GestureType::twoHandZoom,          GestureType::openPalmsPause};

/// The groups in which gestures are shown.
enum class GestureCategory {
    cursorAndClick,
    scrolling,
    spaceNavigation,
    appSwitching,
    twoHand,
    safety,
};

inline constexpr std::array<GestureCategory, 6> kAllGestureCategories = {
    GestureCategory::cursorAndClick, GestureCategory::scrolling, GestureCategory::spaceNavigation,
    GestureCategory::appSwitching,   GestureCategory::twoHand,   GestureCategory::safety};

/// "Point & Glide Cursor", "Left Click", ..., "No Action".
std::string_view title(GestureAction action);
/// "Index Pointing", "Thumb-Index Pinch", ..., "Open Palms Hold".
std::string_view title(GestureType type);
/// "Cursor & Clicks", "Scrolling", ..., "Safety Controls".
std::string_view title(GestureCategory category);

inline std::string_view toString(GestureAction action) { return title(action); }
inline std::string_view toString(GestureType type) { return title(type); }
inline std::string_view toString(GestureCategory category) { return title(category); }

std::optional<GestureAction> gestureActionFromString(std::string_view text);
std::optional<GestureType> gestureTypeFromString(std::string_view text);
std::optional<GestureCategory> gestureCategoryFromString(std::string_view text);

/// One gesture kind's configuration. Equality compares all six fields, `id` included.
struct GestureBinding {
    std::string id;  ///< identity; the gesture library keys its list by it
    GestureType gestureType = GestureType::indexPointing;
    GestureCategory category = GestureCategory::cursorAndClick;
    GestureAction action = GestureAction::none;
    bool isEnabled = true;
    int cooldownMs = 300;  ///< stored, migrated and reset; nothing acts on it

    friend bool operator==(const GestureBinding&, const GestureBinding&) = default;
};

/// A new random (version 4) UUID in its 36-character text form with uppercase hexadecimal digits.
std::string makeUuidString();

// JSON: enumerations as their titles; a binding as an object of its six fields, all
// required when reading, types checked strictly (unknown keys are ignored).
void to_json(nlohmann::json& json, GestureAction action);
void from_json(const nlohmann::json& json, GestureAction& action);
void to_json(nlohmann::json& json, GestureType type);
void from_json(const nlohmann::json& json, GestureType& type);
void to_json(nlohmann::json& json, GestureCategory category);
void from_json(const nlohmann::json& json, GestureCategory& category);
void to_json(nlohmann::json& json, const GestureBinding& binding);
void from_json(const nlohmann::json& json, GestureBinding& binding);

}  // namespace vanto
