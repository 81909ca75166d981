#pragma once

#include <cmath>
#include <type_traits>

#include "App/AppLifecycleManager.h"
#include "Features/Common/Binding.h"
#include "Features/Common/ScreenServices.h"

namespace vanto {

/// Two-way bindings to one field of the published settings, as the screens' controls take them:
/// the read gives the field of the current `appState.settings()`, the write replaces the settings
/// with a copy whose field holds the new value (the engine follows at once). A write never saves;
/// a number that is not finite is never written.
template <typename T>
Binding<T> settingsField(AppLifecycleManager& appState, T VantoSettings::*field) {
    return Binding<T>{[&appState, field] { return appState.settings().*field; },
                      [&appState, field](T value) {
                          if constexpr (std::is_floating_point_v<T>) {
                              if (!std::isfinite(value)) return;
                          }
                          appState.editSettings([&](VantoSettings& settings) { settings.*field = value; });
                      }};
}

/// The same for a field of the pointer settings.
template <typename T>
Binding<T> pointerField(AppLifecycleManager& appState, T PointerSettings::*field) {
    return Binding<T>{[&appState, field] { return appState.settings().pointer.*field; },
                      [&appState, field](T value) {
                          if constexpr (std::is_floating_point_v<T>) {
                              if (!std::isfinite(value)) return;
                          }
                          appState.editSettings([&](VantoSettings& settings) { settings.pointer.*field = value; });
                      }};
}

/// Stores the published settings as they are now: what every edit of a screen does after writing.
inline void saveSettings(AppLifecycleManager& appState, ScreenServices& services) {
    services.saveSettings(appState.settings());
}

}  // namespace vanto
