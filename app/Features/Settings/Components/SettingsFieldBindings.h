#pragma once

#include <cmath>
#include <limits>

#include "Features/Common/SettingsBinding.h"

namespace vanto {

/// A whole-millisecond field of the settings shown on a slider of doubles: the read gives the
/// field as a double; the write truncates toward zero and stores the integer. A value that is not
/// finite or does not fit an integer is never written.
inline Binding<double> millisecondsField(AppLifecycleManager& appState, int VantoSettings::*field) {
    Binding<int> stored = settingsField(appState, field);
    return Binding<double>{[stored] { return static_cast<double>(stored()); },
                           [stored](double value) {
                               if (!std::isfinite(value)) return;
                               const double whole = std::trunc(value);
                               if (whole < std::numeric_limits<int>::min() ||
                                   whole > std::numeric_limits<int>::max())
                                   return;
                               stored.set(static_cast<int>(whole));
                           }};
}

/// A fraction shown and edited in percent: the read gives the fraction times 100, the write
/// stores the percentage divided by 100 (so 90 is stored as 0.9, not as a sum of steps). A value
/// that is not finite is never written.
inline Binding<double> percentOf(Binding<double> fraction) {
    constexpr double kPercent = 100;
    return Binding<double>{[fraction] { return fraction() * kPercent; },
                           [fraction](double percent) {
                               if (!std::isfinite(percent)) return;
                               fraction.set(percent / kPercent);
                           }};
}

}  // namespace vanto
