#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vanto {

/// The sections of the main window's sidebar, in sidebar order.
enum class NavigationSection { dashboard, gestures, settings };

inline constexpr std::array<NavigationSection, 3> kAllNavigationSections = {
    NavigationSection::dashboard, NavigationSection::gestures, NavigationSection::settings};

/// The raw value, which is also the title and the identifier: "Overview", "Gestures", "Settings".
std::string_view rawValue(NavigationSection section);
inline std::string_view title(NavigationSection section) { return rawValue(section); }
/// The symbol name of the section's icon ("macwindow", "hand.point.up.left", "gearshape").
std::string_view icon(NavigationSection section);
/// Exact, case-sensitive match of the three raw values; none otherwise.
std::optional<NavigationSection> navigationSectionFromRawValue(std::string_view text);

}  // namespace vanto
