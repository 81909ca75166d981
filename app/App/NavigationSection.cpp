/*
 * Maps each sidebar section to its raw value, which is also its title, and to its icon's symbol
 * name, and maps a raw value back to its section. The fallback returns after each switch are
 * reached only for a value outside the three enumerators.
 */
#include "App/NavigationSection.h"

namespace vanto {

std::string_view rawValue(NavigationSection section) {
    switch (section) {
    case NavigationSection::dashboard: return "Overview";
    case NavigationSection::gestures: return "Gestures";
    case NavigationSection::settings: return "Settings";
    }
    return "Overview";
}

std::string_view icon(NavigationSection section) {
    switch (section) {
    case NavigationSection::dashboard: return "macwindow";
    case NavigationSection::gestures: return "hand.point.up.left";
    case NavigationSection::settings: return "gearshape";
    }
    return "macwindow";
}

// A linear search over the three sections with an exact comparison, so "overview" in lower case
// finds nothing.
std::optional<NavigationSection> navigationSectionFromRawValue(std::string_view text) {
    for (NavigationSection section : kAllNavigationSections) {
        if (rawValue(section) == text) return section;
    }
    return std::nullopt;
}

}  // namespace vanto
