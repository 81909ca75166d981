#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Configuration/GestureBinding.h"
#include "Configuration/GestureProfile.h"
#include "Configuration/PointerSettings.h"

namespace vanto {

/// How the hand drives the cursor.
enum class TrackingMode {
    trackpad,       ///< fingertip motion moves the cursor relative to where it is
    directPointer,  ///< the camera's active region is mapped onto the main display
};

inline constexpr std::array<TrackingMode, 2> kAllTrackingModes = {TrackingMode::trackpad,
                                                                  TrackingMode::directPointer};

/// "Virtual Trackpad (Relative)", "Direct Pointer (Absolute)" (display title and stored value).
std::string_view title(TrackingMode mode);
inline std::string_view toString(TrackingMode mode) { return title(mode); }
std::optional<TrackingMode> trackingModeFromString(std::string_view text);

/// The whole user configuration, a plain value. A default-constructed value is the
/// default settings (with freshly generated binding identifiers). Writing a field
/// neither clamps nor saves; only `load()` clamps, and the writer calls `save()`.
struct VantoSettings {
    static constexpr int kCurrentSchemaVersion = 4;
    static constexpr const char* kStoreKey = "com.vanto.settings.v1";

    bool isTrackingEnabled = false;
    bool isPaused = false;
    ProfileKind selectedProfileKind = ProfileKind::balanced;
    TrackingMode trackingMode = TrackingMode::trackpad;
    double cursorSensitivity = 1.15;
    bool isAdaptiveAcceleration = true;
    double smoothingMinCutoff = 1.0;  ///< hertz
    double smoothingBeta = 0.007;
    double deadZoneRadius = 0.003;  ///< fraction of the display width
    double activeRegionX = 0.15;    ///< left edge, mirrored camera picture, top-left origin
    double activeRegionY = 0.15;    ///< top edge
    double activeRegionWidth = 0.7;
    double activeRegionHeight = 0.7;
    PointerSettings pointer;
    double pinchThreshold = 0.32;  ///< fingertip distance over palm size
    int dragDelayMs = 250;         ///< stored only
    int doubleClickWindowMs = 380;
    double scrollSpeed = 1.0;
    bool isNaturalScroll = true;
    bool isHorizontalScrollEnabled = true;  ///< stored only
    double swipeVelocityThreshold = 0.55;   ///< camera widths per second
    int swipeCooldownMs = 350;
    bool useNativeAppSwitcher = false;  ///< stored only
    bool launchAtLogin = false;         ///< stored only
    bool menuBarOnlyMode = false;       ///< stored only
    bool showCameraPreview = false;
    bool showJointOverlay = true;         ///< stored only
    bool showDiagnosticsOverlay = false;  ///< stored only
    std::vector<GestureBinding> bindings = defaultBindings();
    std::optional<int> schemaVersion = kCurrentSchemaVersion;  ///< absent when the stored form lacks it

    static constexpr int currentSchemaVersion() { return kCurrentSchemaVersion; }

    /// The default settings (same as a default-constructed value).
    static VantoSettings defaults() { return VantoSettings{}; }

    /// A new list of the fifteen factory bindings, each with a newly generated identifier.
    static std::vector<GestureBinding> defaultBindings();

    /// The stored settings from `UserDefaults::standard()`, migrated and clamped, or the
    /// default settings when nothing readable is stored. Writes a migrated document back
    /// when its schema version was missing or below 4.
    static VantoSettings load();

    /// Writes the whole value to the store, replacing what was there. Nothing is written
    /// when the value cannot be encoded (see `encoded()`); the previous document stays.
    void save() const;

    /// Clamps every numeric field into its valid range.
    void sanitize();

    /// Brings a value of an older schema (version missing or below 4) to schema 4.
    void migrateIfNeeded();

    /// Records the profile's kind and, unless it is `custom`, copies its seven tuning values.
    /// Neither clamps nor saves.
    void applyProfile(const GestureProfile& profile);

    /// The settings decoded from JSON text, unchanged (no migration, no clamping); none when
    /// the text is not a complete settings document.
    static std::optional<VantoSettings> decode(std::string_view jsonText);

    /// The compact JSON text of the value; none when a number is not finite or a text is not UTF-8.
    std::optional<std::string> encoded() const;

    friend bool operator==(const VantoSettings&, const VantoSettings&) = default;
};

void to_json(nlohmann::json& json, TrackingMode mode);
void from_json(const nlohmann::json& json, TrackingMode& mode);
void to_json(nlohmann::json& json, const VantoSettings& settings);
void from_json(const nlohmann::json& json, VantoSettings& settings);

}  // namespace vanto
