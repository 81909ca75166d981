/*
 * Keeps the whole user configuration as one JSON document in UserDefaults under kStoreKey. Loading
 * runs in a fixed order: the stored data is parsed and read strictly by from_json, then
 * migrateIfNeeded rebuilds a pre-schema-4 value, sanitize clamps every number, and a document
 * whose stored version was missing or old is written back. Saving goes through encoded, which
 * refuses non-finite numbers and text that is not UTF-8, so a failed encode leaves the old
 * document in place. The factory table kFactoryBindings feeds both the default binding list and
 * the migration's rebuild, which puts bindings back in the table's order.
 */
#include "Configuration/VantoSettings.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Configuration/Clamping.h"
#include "Configuration/EnumTitles.h"
#include "Configuration/JsonFields.h"
#include "Utilities/UserDefaults.h"

namespace vanto {
namespace {

// Indexed by TrackingMode in declaration order. These strings are also the stored values, so
// changing one makes older documents fail to decode.
constexpr std::array<std::string_view, 2> kTrackingModeTitles = {"Virtual Trackpad (Relative)",
                                                                  "Direct Pointer (Absolute)"};

/// `custom` keeps its swipe threshold on migration, capped at this value.
constexpr double kCustomMigratedSwipeCap = 0.65;

// One row of the factory table: the gesture, the category it is listed under, and the action it
// triggers.
struct FactoryBinding {
    GestureType type;
    GestureCategory category;
    GestureAction action;
};

// Cooldown given to every freshly made factory binding, including the ones the migration adds for
// missing types.
constexpr int kFactoryCooldownMs = 300;

// The factory list, in the order in which it is shown and rebuilt by the migration.
constexpr std::array<FactoryBinding, 15> kFactoryBindings = {{
    {GestureType::indexPointing, GestureCategory::cursorAndClick, GestureAction::moveCursor},
    {GestureType::thumbIndexPinch, GestureCategory::cursorAndClick, GestureAction::leftClick},
    {GestureType::pinchAndDrag, GestureCategory::cursorAndClick, GestureAction::startOrUpdateDrag},
    {GestureType::doublePinch, GestureCategory::cursorAndClick, GestureAction::doubleClick},
    {GestureType::thumbMiddlePinch, GestureCategory::cursorAndClick, GestureAction::rightClick},
    {GestureType::twoFingerScroll, GestureCategory::scrolling, GestureAction::scroll},
    {GestureType::threeFingerSwipeUp, GestureCategory::spaceNavigation, GestureAction::missionControl},
    {GestureType::threeFingerSwipeDown, GestureCategory::spaceNavigation, GestureAction::showDesktop},
    {GestureType::threeFingerSwipeLeft, GestureCategory::spaceNavigation, GestureAction::nextSpace},
    {GestureType::threeFingerSwipeRight, GestureCategory::spaceNavigation, GestureAction::previousSpace},
    {GestureType::fourFingerSwipeLeft, GestureCategory::appSwitching, GestureAction::nextSpace},
    {GestureType::fourFingerSwipeRight, GestureCategory::appSwitching, GestureAction::previousSpace},
    {GestureType::thumbMiddleZoom, GestureCategory::twoHand, GestureAction::zoom},
    {GestureType::twoHandZoom, GestureCategory::twoHand, GestureAction::zoom},
    {GestureType::openPalmsPause, GestureCategory::safety, GestureAction::toggleTrackingPause},
}};

/// A switched-on binding of the factory entry with a new identifier.
GestureBinding makeFactoryBinding(const FactoryBinding& entry) {
    // makeUuidString runs on every call, so two calls for the same entry yield bindings with
    // different identifiers.
    return GestureBinding{.id = makeUuidString(),
                          .gestureType = entry.type,
                          .category = entry.category,
                          .action = entry.action,
                          .isEnabled = true,
                          .cooldownMs = kFactoryCooldownMs};
}

// Precondition: type must appear in kFactoryBindings, because the result of find_if is
// dereferenced without a check. The only caller passes the four horizontal swipes, all of which
// are listed.
const FactoryBinding& factoryBinding(GestureType type) {
    return *std::find_if(kFactoryBindings.begin(), kFactoryBindings.end(),
                         [type](const FactoryBinding& entry) { return entry.type == type; });
}

bool isHorizontalSwipe(GestureType type) {
    return type == GestureType::threeFingerSwipeLeft || type == GestureType::threeFingerSwipeRight ||
           type == GestureType::fourFingerSwipeLeft || type == GestureType::fourFingerSwipeRight;
}

// Walks arrays and objects recursively. Only floating-point values can be NaN or infinite, so
// integers, strings, booleans and null always pass. Example: an opacity of NaN makes the nested
// pointer object fail, and with it the whole document.
bool holdsOnlyFiniteNumbers(const nlohmann::json& json) {
    if (json.is_number_float()) return std::isfinite(json.get<double>());
    if (json.is_structured()) {
        return std::all_of(json.begin(), json.end(), [](const nlohmann::json& item) {
            return holdsOnlyFiniteNumbers(item);
        });
    }
    return true;
}

}  // namespace

std::string_view title(TrackingMode mode) { return detail::titleAt(kTrackingModeTitles, mode); }

std::optional<TrackingMode> trackingModeFromString(std::string_view text) {
    return detail::enumFromTitle<TrackingMode>(kTrackingModeTitles, text);
}

// Builds the list in the table's order with one fresh identifier per entry, so the result always
// has fifteen bindings.
std::vector<GestureBinding> VantoSettings::defaultBindings() {
    std::vector<GestureBinding> bindings;
    bindings.reserve(kFactoryBindings.size());
    for (const auto& entry : kFactoryBindings) {
        bindings.push_back(makeFactoryBinding(entry));
    }
    return bindings;
}

VantoSettings VantoSettings::load() {
    auto& defaults = UserDefaults::standard();
    const auto stored = defaults.data(kStoreKey);
    auto decoded = stored ? decode(*stored) : std::nullopt;
    if (!decoded) {
        // An unreadable document stays until the next save, which first keeps a copy of it.
        if (defaults.contains(kStoreKey)) defaults.keepFileBeforeNextWrite("settings document");
        return VantoSettings{};
    }

    // Read before migrating, because migrateIfNeeded sets schemaVersion to 4 and the write-back
    // test below would then never pass.
    const std::optional<int> storedVersion = decoded->schemaVersion;
    decoded->migrateIfNeeded();
    decoded->sanitize();
    // Only older documents are rewritten. A schema-4 document that sanitize changed is returned
    // clamped but stays unclamped in the store until the next save. Example: a stored
    // cursorSensitivity of 9 loads as 4.0 while the store still holds 9.
    if (!storedVersion || *storedVersion < kCurrentSchemaVersion) decoded->save();
    return *std::move(decoded);
}

void VantoSettings::save() const {
    const auto text = encoded();
    // An unencodable value is dropped silently, and the caller gets no signal that nothing was
    // written.
    if (!text) return;
    UserDefaults::standard().setData(kStoreKey, *text);
}

void VantoSettings::sanitize() {
    using detail::clampInPlace;
    clampInPlace(cursorSensitivity, 0.2, 4.0);
    clampInPlace(smoothingMinCutoff, 0.1, 5.0);
    clampInPlace(smoothingBeta, 0.0001, 0.1);
    clampInPlace(deadZoneRadius, 0.0, 0.05);
    clampInPlace(activeRegionX, 0.0, 0.5);
    clampInPlace(activeRegionY, 0.0, 0.5);
    // The far edges use the already clamped near edges, so both upper bounds are at least 0.5.
    clampInPlace(activeRegionWidth, 0.3, 1.0 - activeRegionX);
    clampInPlace(activeRegionHeight, 0.3, 1.0 - activeRegionY);
    clampInPlace(dragDelayMs, 100, 1000);
    clampInPlace(doubleClickWindowMs, 150, 800);
    clampInPlace(scrollSpeed, 0.2, 4.0);
    clampInPlace(swipeVelocityThreshold, 0.3, 4.0);
    clampInPlace(swipeCooldownMs, 150, 1500);
    // The nested pointer's size and opacity are clamped by its own method, so those limits live in
    // PointerSettings.
    pointer.sanitize();
    clampInPlace(pinchThreshold, 0.15, 0.5);
}

void VantoSettings::migrateIfNeeded() {
    // Only values from before schema 4 are migrated. The editors allow swipe thresholds above
    // the migration's 0.8 mark, and a value already at schema 4 keeps what the user chose.
    if (schemaVersion && *schemaVersion >= kCurrentSchemaVersion) return;

    // When the selected kind has a preset, its pinch and swipe thresholds replace the stored ones
    // outright. Otherwise only the swipe threshold is capped, and the pinch threshold is left as
    // stored.
    if (const auto profile = GestureProfile::preset(selectedProfileKind)) {
        pinchThreshold = profile->pinchThreshold;
        swipeVelocityThreshold = profile->swipeVelocityThreshold;
    } else if (!(swipeVelocityThreshold <= kCustomMigratedSwipeCap)) {
        swipeVelocityThreshold = kCustomMigratedSwipeCap;
    }

    // Horizontal swipes get their factory action back whatever the user set. Example: a
    // threeFingerSwipeLeft bound to showDesktop returns to nextSpace.
    for (auto& binding : bindings) {
        if (isHorizontalSwipe(binding.gestureType)) binding.action = factoryBinding(binding.gestureType).action;
    }

    // The pointers refer into bindings, which stays unchanged until the rebuilt list replaces it
    // at the end.
    std::map<GestureType, const GestureBinding*> byType;
    for (const auto& binding : bindings) byType[binding.gestureType] = &binding;  // the last one wins

    std::vector<GestureBinding> rebuilt;
    rebuilt.reserve(kFactoryBindings.size());
    // Walks the factory table, not the stored list. A stored binding keeps its identifier, action,
    // switch and cooldown but takes the factory category, and a missing type gets a fresh factory
    // binding. A stored type absent from the table is dropped, and a repeated type keeps only its
    // last binding.
    for (const auto& entry : kFactoryBindings) {
        const auto found = byType.find(entry.type);
        if (found == byType.end()) {
            rebuilt.push_back(makeFactoryBinding(entry));
            continue;
        }
        GestureBinding binding = *found->second;
        binding.category = entry.category;
        // An index pointing binding whose action is none gets moveCursor back; any other action
        // chosen for it is kept.
        if (binding.gestureType == GestureType::indexPointing && binding.action == GestureAction::none) {
            binding.action = GestureAction::moveCursor;
        }
        rebuilt.push_back(std::move(binding));
    }
    bindings = std::move(rebuilt);
    schemaVersion = kCurrentSchemaVersion;
}

// For a custom profile only the kind is recorded, and the current tuning values stay as they are.
void VantoSettings::applyProfile(const GestureProfile& profile) {
    selectedProfileKind = profile.kind;
    if (profile.kind == ProfileKind::custom) return;
    cursorSensitivity = profile.cursorSensitivity;
    smoothingMinCutoff = profile.smoothingMinCutoff;
    smoothingBeta = profile.smoothingBeta;
    scrollSpeed = profile.scrollSpeed;
    pinchThreshold = profile.pinchThreshold;
    dragDelayMs = profile.dragDelayMs;
    swipeVelocityThreshold = profile.swipeVelocityThreshold;
}

std::optional<VantoSettings> VantoSettings::decode(std::string_view jsonText) {
    // Parsing without exceptions turns malformed text into a discarded value. The strict readers
    // in from_json throw instead, and the catch below turns that into none.
    const auto json = nlohmann::json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return std::nullopt;
    try {
        return json.get<VantoSettings>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> VantoSettings::encoded() const {
    const nlohmann::json json = *this;
    // A number that is not finite has no JSON form; writing it as null would make the whole
    // document unreadable on the next load.
    if (!holdsOnlyFiniteNumbers(json)) return std::nullopt;
    try {
        return json.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a string that is not valid UTF-8
    }
}

void to_json(nlohmann::json& json, TrackingMode mode) { json = std::string(title(mode)); }

void from_json(const nlohmann::json& json, TrackingMode& mode) {
    mode = json_fields::enumFromJson<TrackingMode>(json, trackingModeFromString, "tracking mode");
}

// The key names here must match those read in from_json exactly. A key written under another name
// makes the next load fail and fall back to defaults.
void to_json(nlohmann::json& json, const VantoSettings& settings) {
    json = nlohmann::json{
        {"isTrackingEnabled", settings.isTrackingEnabled},
        {"isPaused", settings.isPaused},
        {"selectedProfileKind", settings.selectedProfileKind},
        {"trackingMode", settings.trackingMode},
        {"cursorSensitivity", settings.cursorSensitivity},
        {"isAdaptiveAcceleration", settings.isAdaptiveAcceleration},
        {"smoothingMinCutoff", settings.smoothingMinCutoff},
        {"smoothingBeta", settings.smoothingBeta},
        {"deadZoneRadius", settings.deadZoneRadius},
        {"activeRegionX", settings.activeRegionX},
        {"activeRegionY", settings.activeRegionY},
        {"activeRegionWidth", settings.activeRegionWidth},
        {"activeRegionHeight", settings.activeRegionHeight},
        {"pointer", settings.pointer},
        {"pinchThreshold", settings.pinchThreshold},
        {"dragDelayMs", settings.dragDelayMs},
        {"doubleClickWindowMs", settings.doubleClickWindowMs},
        {"scrollSpeed", settings.scrollSpeed},
        {"isNaturalScroll", settings.isNaturalScroll},
        {"isHorizontalScrollEnabled", settings.isHorizontalScrollEnabled},
        {"swipeVelocityThreshold", settings.swipeVelocityThreshold},
        {"swipeCooldownMs", settings.swipeCooldownMs},
        {"useNativeAppSwitcher", settings.useNativeAppSwitcher},
        {"launchAtLogin", settings.launchAtLogin},
        {"menuBarOnlyMode", settings.menuBarOnlyMode},
        {"showCameraPreview", settings.showCameraPreview},
        {"showJointOverlay", settings.showJointOverlay},
        {"showDiagnosticsOverlay", settings.showDiagnosticsOverlay},
        {"bindings", settings.bindings},
    };
    // schemaVersion is omitted when the value has none, so such a value round-trips to a document
    // that load treats as pre-schema-4 and migrates.
    if (settings.schemaVersion) json["schemaVersion"] = *settings.schemaVersion;
}

void from_json(const nlohmann::json& json, VantoSettings& settings) {
    using namespace json_fields;
    // bindings is checked first, so a document whose bindings is not an array fails before any
    // other field is read.
    const auto& bindings = require(json, "bindings");
    if (!bindings.is_array()) throw std::invalid_argument("bindings must be an array");
    // Every other key is required. Only schemaVersion may be absent or null, which yields none and
    // makes load migrate the value.
    settings = VantoSettings{
        .isTrackingEnabled = requireBool(json, "isTrackingEnabled"),
        .isPaused = requireBool(json, "isPaused"),
        .selectedProfileKind = require(json, "selectedProfileKind").get<ProfileKind>(),
        .trackingMode = require(json, "trackingMode").get<TrackingMode>(),
        .cursorSensitivity = requireDouble(json, "cursorSensitivity"),
        .isAdaptiveAcceleration = requireBool(json, "isAdaptiveAcceleration"),
        .smoothingMinCutoff = requireDouble(json, "smoothingMinCutoff"),
        .smoothingBeta = requireDouble(json, "smoothingBeta"),
        .deadZoneRadius = requireDouble(json, "deadZoneRadius"),
        .activeRegionX = requireDouble(json, "activeRegionX"),
        .activeRegionY = requireDouble(json, "activeRegionY"),
        .activeRegionWidth = requireDouble(json, "activeRegionWidth"),
        .activeRegionHeight = requireDouble(json, "activeRegionHeight"),
        .pointer = require(json, "pointer").get<PointerSettings>(),
        .pinchThreshold = requireDouble(json, "pinchThreshold"),
        .dragDelayMs = requireInt(json, "dragDelayMs"),
        .doubleClickWindowMs = requireInt(json, "doubleClickWindowMs"),
        .scrollSpeed = requireDouble(json, "scrollSpeed"),
        .isNaturalScroll = requireBool(json, "isNaturalScroll"),
        .isHorizontalScrollEnabled = requireBool(json, "isHorizontalScrollEnabled"),
        .swipeVelocityThreshold = requireDouble(json, "swipeVelocityThreshold"),
        .swipeCooldownMs = requireInt(json, "swipeCooldownMs"),
        .useNativeAppSwitcher = requireBool(json, "useNativeAppSwitcher"),
        .launchAtLogin = requireBool(json, "launchAtLogin"),
        .menuBarOnlyMode = requireBool(json, "menuBarOnlyMode"),
        .showCameraPreview = requireBool(json, "showCameraPreview"),
        .showJointOverlay = requireBool(json, "showJointOverlay"),
        .showDiagnosticsOverlay = requireBool(json, "showDiagnosticsOverlay"),
        .bindings = bindings.get<std::vector<GestureBinding>>(),
        .schemaVersion = optionalInt(json, "schemaVersion"),
    };
}

}  // namespace vanto
