/*
 * Defines the four fixed tuning presets, the title table for ProfileKind, and JSON conversion of
 * kinds and profiles. Each preset lives in a function-local static built on its first call, and
 * preset() maps a kind to a copy of the matching one, or none for custom. Kinds are stored as
 * their titles, and reading a profile requires all nine fields with strict types.
 */
#include "Configuration/GestureProfile.h"

#include "Configuration/EnumTitles.h"
#include "Configuration/JsonFields.h"

namespace vanto {
namespace {

// This table is indexed by ProfileKind value, so the order must stay balanced, precision, fast,
// presentation, custom. "Custom" at index 4 lets a hand-set profile round-trip through JSON even
// though it has no preset.
constexpr std::array<std::string_view, 5> kProfileKindTitles = {"Balanced", "Precision", "Fast", "Presentation",
                                                                "Custom"};

}  // namespace

std::string_view title(ProfileKind kind) { return detail::titleAt(kProfileKindTitles, kind); }

std::optional<ProfileKind> profileKindFromString(std::string_view text) {
    return detail::enumFromTitle<ProfileKind>(kProfileKindTitles, text);
}

const GestureProfile& GestureProfile::balanced() {
    // The profile is built once, on the first call, and kept for the life of the program, so the
    // returned reference stays valid. C++ initializes such statics only once, even when first
    // calls come from several threads at the same time.
    static const GestureProfile profile{
        .kind = ProfileKind::balanced,
        .description = "Optimal balance of precision and fluid responsiveness for everyday use.",
        .cursorSensitivity = 1.15,
        .smoothingMinCutoff = 1.0,
        .smoothingBeta = 0.007,
        .scrollSpeed = 1.0,
        .pinchThreshold = 0.32,
        .dragDelayMs = 250,
        .swipeVelocityThreshold = 0.55,
    };
    return profile;
}

const GestureProfile& GestureProfile::precision() {
    static const GestureProfile profile{
        .kind = ProfileKind::precision,
        .description = "Higher jitter reduction and relaxed speed for detailed point-and-click work.",
        .cursorSensitivity = 0.85,
        .smoothingMinCutoff = 0.6,
        .smoothingBeta = 0.003,
        .scrollSpeed = 0.75,
        .pinchThreshold = 0.28,
        .dragDelayMs = 320,
        .swipeVelocityThreshold = 0.75,
    };
    return profile;
}

const GestureProfile& GestureProfile::fast() {
    static const GestureProfile profile{
        .kind = ProfileKind::fast,
        .description = "Aggressive responsiveness and minimal smoothing for fast screen sweeps.",
        .cursorSensitivity = 1.6,
        .smoothingMinCutoff = 1.5,
        .smoothingBeta = 0.015,
        .scrollSpeed = 1.4,
        .pinchThreshold = 0.35,
        .dragDelayMs = 200,
        .swipeVelocityThreshold = 0.45,
    };
    return profile;
}

const GestureProfile& GestureProfile::presentation() {
    static const GestureProfile profile{
        .kind = ProfileKind::presentation,
        .description = "Prioritizes high-confidence navigation and macro gestures with safe margins.",
        .cursorSensitivity = 1.0,
        .smoothingMinCutoff = 1.2,
        .smoothingBeta = 0.005,
        .scrollSpeed = 0.9,
        .pinchThreshold = 0.3,
        .dragDelayMs = 350,
        .swipeVelocityThreshold = 0.65,
    };
    return profile;
}

// Returns a copy, so callers may edit the result without changing the stored preset. For example,
// preset(ProfileKind::fast) yields a profile with cursorSensitivity 1.6 and dragDelayMs 200.
std::optional<GestureProfile> GestureProfile::preset(ProfileKind kind) {
    switch (kind) {
        case ProfileKind::balanced: return balanced();
        case ProfileKind::precision: return precision();
        case ProfileKind::fast: return fast();
        case ProfileKind::presentation: return presentation();
        case ProfileKind::custom: break;
    }
    // Reached for custom and for any value outside the five enumerators.
    return std::nullopt;
}

void to_json(nlohmann::json& json, ProfileKind kind) { json = std::string(title(kind)); }

void from_json(const nlohmann::json& json, ProfileKind& kind) {
    kind = json_fields::enumFromJson<ProfileKind>(json, profileKindFromString, "profile kind");
}

void to_json(nlohmann::json& json, const GestureProfile& profile) {
    // Writes all nine fields, including kind and description, under the same keys that from_json
    // requires.
    json = nlohmann::json{{"kind", profile.kind},
                          {"description", profile.description},
                          {"cursorSensitivity", profile.cursorSensitivity},
                          {"smoothingMinCutoff", profile.smoothingMinCutoff},
                          {"smoothingBeta", profile.smoothingBeta},
                          {"scrollSpeed", profile.scrollSpeed},
                          {"pinchThreshold", profile.pinchThreshold},
                          {"dragDelayMs", profile.dragDelayMs},
                          {"swipeVelocityThreshold", profile.swipeVelocityThreshold}};
}

void from_json(const nlohmann::json& json, GestureProfile& profile) {
    using namespace json_fields;
    // The number fields accept any JSON number, so "cursorSensitivity": 1 reads as 1.0, but
    // dragDelayMs must be an integer, so 250.0 is rejected. As with bindings, the profile is
    // assigned only after every field has been read, so a throw leaves it unchanged.
    profile = GestureProfile{
        .kind = require(json, "kind").get<ProfileKind>(),
        .description = requireString(json, "description"),
        .cursorSensitivity = requireDouble(json, "cursorSensitivity"),
        .smoothingMinCutoff = requireDouble(json, "smoothingMinCutoff"),
        .smoothingBeta = requireDouble(json, "smoothingBeta"),
        .scrollSpeed = requireDouble(json, "scrollSpeed"),
        .pinchThreshold = requireDouble(json, "pinchThreshold"),
        .dragDelayMs = requireInt(json, "dragDelayMs"),
        .swipeVelocityThreshold = requireDouble(json, "swipeVelocityThreshold"),
    };
}

}  // namespace vanto
