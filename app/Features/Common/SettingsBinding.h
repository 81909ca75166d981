#pragma once

#include <cmath>
#include <type_traits>

#include "App/AppLifecycleManager.h"
#include "Features/Common/Binding.h"
#include "Features/Common/ScreenServices.h"

namespace vanto {

/// A two-way binding to the field of the published settings that `field(settings)` names: the
/// read gives that field of the current `appState.settings()`, the write replaces the settings
/// with a copy whose field holds the new value (the engine follows at once). A write never saves;
/// a number that is not finite is never written.
template <typename T, typename Field>
Binding<T> publishedSettingsField(AppLifecycleManager& appState, Field field) {
    return Binding<T>{[&appState, field] { return field(appState.settings()); },
                      [&appState, field](T value) {
                          if constexpr (std::is_floating_point_v<T>) {
                              if (!std::isfinite(value)) return;
                          }
                          appState.editSettings([&](VantoSettings& settings) { field(settings) = value; });
                      }};
}

/// The binding to a field of the settings, as the screens' controls take it.
template <typename T>
Binding<T> settingsField(AppLifecycleManager& appState, T VantoSettings::*field) {
    return publishedSettingsField<T>(appState, [field](auto& settings) -> auto& { return settings.*field; });
}

/// The same for a field of the pointer settings.
template <typename T>
Binding<T> pointerField(AppLifecycleManager& appState, T PointerSettings::*field) {
    return publishedSettingsField<T>(appState, [field](auto& settings) -> auto& { return settings.pointer.*field; });
}

/// Stores the published settings as they are now: what every edit of a screen does after writing.
inline void saveSettings(AppLifecycleManager& appState, ScreenServices& services) {
    services.saveSettings(appState.settings());
}

}  // namespace vanto
