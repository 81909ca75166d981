#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "Configuration/VantoSettings.h"

namespace vanto::testing {

/// The first field of a loaded settings value that lies outside its limits (or is not a
/// number), or an empty string when every field lies inside.
inline std::string settingsLimitViolation(const VantoSettings& s) {
    const auto outside = [](double value, double lower, double upper) {
        return !(value >= lower && value <= upper);
    };
    if (outside(s.cursorSensitivity, 0.2, 4)) return "cursorSensitivity";
    if (outside(s.smoothingMinCutoff, 0.1, 5)) return "smoothingMinCutoff";
    if (outside(s.smoothingBeta, 0.0001, 0.1)) return "smoothingBeta";
    if (outside(s.deadZoneRadius, 0, 0.05)) return "deadZoneRadius";
    if (outside(s.activeRegionX, 0, 0.5)) return "activeRegionX";
    if (outside(s.activeRegionY, 0, 0.5)) return "activeRegionY";
    if (outside(s.activeRegionWidth, 0.3, 1 - s.activeRegionX)) return "activeRegionWidth";
    if (outside(s.activeRegionHeight, 0.3, 1 - s.activeRegionY)) return "activeRegionHeight";
    if (outside(s.dragDelayMs, 100, 1000)) return "dragDelayMs";
    if (outside(s.doubleClickWindowMs, 150, 800)) return "doubleClickWindowMs";
    if (outside(s.scrollSpeed, 0.2, 4)) return "scrollSpeed";
    if (outside(s.swipeVelocityThreshold, 0.3, 4)) return "swipeVelocityThreshold";
    if (outside(s.swipeCooldownMs, 150, 1500)) return "swipeCooldownMs";
    if (outside(s.pointer.size, 16, 64)) return "pointer.size";
    if (outside(s.pointer.opacity, 0.2, 1)) return "pointer.opacity";
    if (outside(s.pinchThreshold, 0.15, 0.5)) return "pinchThreshold";
    if (!s.schemaVersion || *s.schemaVersion < VantoSettings::kCurrentSchemaVersion) return "schemaVersion";
    return {};
}

/// Decodes `text` and treats it as loading does (migration, then clamping); returns the first
/// problem with the result, or an empty string when the text is unreadable or the result is sound.
inline std::string loadedSettingsProblem(std::string_view text) {
    auto settings = VantoSettings::decode(text);
    if (!settings) return {};
    const bool older = !settings->schemaVersion || *settings->schemaVersion < VantoSettings::kCurrentSchemaVersion;
    settings->migrateIfNeeded();
    settings->sanitize();
    if (auto violation = settingsLimitViolation(*settings); !violation.empty()) return violation;
    if (older && settings->bindings.size() != 15) return "migrated bindings";
    const auto encoded = settings->encoded();
    if (!encoded) return "not encodable";
    if (VantoSettings::decode(*encoded) != settings) return "round trip";
    return {};
}

}  // namespace vanto::testing
