#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vanto {

/// Shape of the floating pointer.
enum class CustomPointerStyle { visionProRing, glowHalo, laserDot, crosshair };

inline constexpr std::array<CustomPointerStyle, 4> kAllCustomPointerStyles = {
    CustomPointerStyle::visionProRing, CustomPointerStyle::glowHalo, CustomPointerStyle::laserDot,
    CustomPointerStyle::crosshair};

/// Colour theme of the floating pointer.
enum class PointerTheme { pureWhite, electricCyan, appleMint, sunsetOrange, obsidian };

inline constexpr std::array<PointerTheme, 5> kAllPointerThemes = {
    PointerTheme::pureWhite, PointerTheme::electricCyan, PointerTheme::appleMint, PointerTheme::sunsetOrange,
    PointerTheme::obsidian};

/// "Vision Pro Ring", "Glow Halo", "Laser Dot", "Precision Crosshair" (display title and stored value).
std::string_view title(CustomPointerStyle style);
/// "Pure White", "Electric Cyan", "Apple Mint", "Sunset Orange", "Obsidian".
std::string_view title(PointerTheme theme);
inline std::string_view toString(CustomPointerStyle style) { return title(style); }
inline std::string_view toString(PointerTheme theme) { return title(theme); }
std::optional<CustomPointerStyle> customPointerStyleFromString(std::string_view text);
std::optional<PointerTheme> pointerThemeFromString(std::string_view text);

/// The theme's colour: six uppercase hexadecimal digits, red green blue, no "#" ("00E5FF").
std::string_view hexColor(PointerTheme theme);

/// The floating pointer's configuration.
struct PointerSettings {
    static constexpr double kMinimumSizePoints = 16;
    static constexpr double kMaximumSizePoints = 64;
    static constexpr double kMinimumOpacity = 0.2;
    static constexpr double kMaximumOpacity = 1;

    bool isEnabled = true;  ///< the floating pointer is shown at all
    CustomPointerStyle style = CustomPointerStyle::visionProRing;
    PointerTheme theme = PointerTheme::pureWhite;
    double size = 28;  ///< diameter in points
    bool showClickRipple = true;
    bool showMotionTrail = false;  ///< stored only
    double opacity = 0.85;

    /// Clamps `size` into 16...64 and `opacity` into 0.2...1 (a value that is not a number
    /// becomes the lower bound).
    void sanitize();

    friend bool operator==(const PointerSettings&, const PointerSettings&) = default;
};

void to_json(nlohmann::json& json, CustomPointerStyle style);
void from_json(const nlohmann::json& json, CustomPointerStyle& style);
void to_json(nlohmann::json& json, PointerTheme theme);
void from_json(const nlohmann::json& json, PointerTheme& theme);
void to_json(nlohmann::json& json, const PointerSettings& pointer);
void from_json(const nlohmann::json& json, PointerSettings& pointer);

}  // namespace vanto
