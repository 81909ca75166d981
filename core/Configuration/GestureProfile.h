#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vanto {

/// The kinds of tuning preset; `custom` stands for values set by hand and has no preset.
enum class ProfileKind { balanced, precision, fast, presentation, custom };

inline constexpr std::array<ProfileKind, 5> kAllProfileKinds = {
    ProfileKind::balanced, ProfileKind::precision, ProfileKind::fast, ProfileKind::presentation, ProfileKind::custom};

/// "Balanced", "Precision", "Fast", "Presentation", "Custom" (display name and stored value).
std::string_view title(ProfileKind kind);
inline std::string_view toString(ProfileKind kind) { return title(kind); }
std::optional<ProfileKind> profileKindFromString(std::string_view text);

/// A named preset of the seven tuning values; each has the meaning and unit of the
/// settings field of the same name.
struct GestureProfile {
    ProfileKind kind = ProfileKind::custom;
    std::string description;
    double cursorSensitivity = 0;
    double smoothingMinCutoff = 0;
    double smoothingBeta = 0;
    double scrollSpeed = 0;
    double pinchThreshold = 0;
    int dragDelayMs = 0;
    double swipeVelocityThreshold = 0;

    /// The kind's title ("Precision", ...).
    std::string id() const { return std::string(title(kind)); }

    static const GestureProfile& balanced();
    static const GestureProfile& precision();
    static const GestureProfile& fast();
    static const GestureProfile& presentation();
    /// The preset of that kind; none for `custom`.
    static std::optional<GestureProfile> preset(ProfileKind kind);

    friend bool operator==(const GestureProfile&, const GestureProfile&) = default;
};

void to_json(nlohmann::json& json, ProfileKind kind);
void from_json(const nlohmann::json& json, ProfileKind& kind);
void to_json(nlohmann::json& json, const GestureProfile& profile);
void from_json(const nlohmann::json& json, GestureProfile& profile);

}  // namespace vanto
