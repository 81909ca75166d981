/*
 * Maps the pointer style and theme enums to their titles and theme colours, clamps a
 * PointerSettings value, and converts it to and from JSON. Both enums are stored by title: to_json
 * writes the title and from_json looks it up through the FromString functions, so renaming a title
 * makes older stored documents unreadable. Reading a PointerSettings requires all seven keys and
 * does no clamping; clamping happens only when sanitize is called.
 */
#include "Configuration/PointerSettings.h"

#include "Configuration/Clamping.h"
#include "Configuration/EnumTitles.h"
#include "Configuration/JsonFields.h"

namespace vanto {
namespace {

// Each table holds one entry per enum case, in the order the cases are declared, and titleAt looks
// an entry up by the case. Adding a case therefore means adding an entry at the same position in
// every table for that enum.
constexpr std::array<std::string_view, 4> kPointerStyleTitles = {"Vision Pro Ring", "Glow Halo", "Laser Dot",
                                                                  "Precision Crosshair"};
constexpr std::array<std::string_view, 5> kPointerThemeTitles = {"Pure White", "Electric Cyan", "Apple Mint",
                                                                  "Sunset Orange", "Obsidian"};
// Parallel to kPointerThemeTitles: the colour at each position belongs to the theme at the same
// position.
constexpr std::array<std::string_view, 5> kPointerThemeColors = {"FFFFFF", "00E5FF", "30D158", "FF9500", "171717"};

}  // namespace

std::string_view title(CustomPointerStyle style) { return detail::titleAt(kPointerStyleTitles, style); }
std::string_view title(PointerTheme theme) { return detail::titleAt(kPointerThemeTitles, theme); }

std::optional<CustomPointerStyle> customPointerStyleFromString(std::string_view text) {
    return detail::enumFromTitle<CustomPointerStyle>(kPointerStyleTitles, text);
}
std::optional<PointerTheme> pointerThemeFromString(std::string_view text) {
    return detail::enumFromTitle<PointerTheme>(kPointerThemeTitles, text);
}

std::string_view hexColor(PointerTheme theme) { return detail::titleAt(kPointerThemeColors, theme); }

void PointerSettings::sanitize() {
    detail::clampInPlace(size, kMinimumSizePoints, kMaximumSizePoints);
    detail::clampInPlace(opacity, kMinimumOpacity, kMaximumOpacity);
}

void to_json(nlohmann::json& json, CustomPointerStyle style) { json = std::string(title(style)); }
void from_json(const nlohmann::json& json, CustomPointerStyle& style) {
    style = json_fields::enumFromJson<CustomPointerStyle>(json, customPointerStyleFromString, "pointer style");
}
void to_json(nlohmann::json& json, PointerTheme theme) { json = std::string(title(theme)); }
void from_json(const nlohmann::json& json, PointerTheme& theme) {
    theme = json_fields::enumFromJson<PointerTheme>(json, pointerThemeFromString, "pointer theme");
}

void to_json(nlohmann::json& json, const PointerSettings& pointer) {
    json = nlohmann::json{{"isEnabled", pointer.isEnabled},
                          {"style", pointer.style},
                          {"theme", pointer.theme},
                          {"size", pointer.size},
                          {"showClickRipple", pointer.showClickRipple},
                          {"showMotionTrail", pointer.showMotionTrail},
                          {"opacity", pointer.opacity}};
}

// Every key is read strictly, so a missing key or a wrong type throws std::invalid_argument and
// fails the enclosing settings decode as a whole. Size and opacity come back unclamped.
void from_json(const nlohmann::json& json, PointerSettings& pointer) {
    using namespace json_fields;
    pointer = PointerSettings{
        .isEnabled = requireBool(json, "isEnabled"),
        .style = require(json, "style").get<CustomPointerStyle>(),
        .theme = require(json, "theme").get<PointerTheme>(),
        .size = requireDouble(json, "size"),
        .showClickRipple = requireBool(json, "showClickRipple"),
        .showMotionTrail = requireBool(json, "showMotionTrail"),
        .opacity = requireDouble(json, "opacity"),
    };
}

}  // namespace vanto
