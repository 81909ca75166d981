#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Configuration/GestureBinding.h"
#include "Gestures/GestureDefinitions.h"
#include "Utilities/SerialQueue.h"

namespace vanto {

/// How a Control+key shortcut is posted.
enum class KeyComboVariant { hidArrowOnly, hidArrowWithFn, hidModifierSequence, legacyDoublePost };
inline constexpr KeyComboVariant kAllKeyComboVariants[] = {
    KeyComboVariant::hidArrowOnly, KeyComboVariant::hidArrowWithFn, KeyComboVariant::hidModifierSequence,
    KeyComboVariant::legacyDoublePost};
/// The case name.
std::string_view toString(KeyComboVariant variant);
/// Exact, case-sensitive match of a case name; none otherwise.
std::optional<KeyComboVariant> keyComboVariantFromString(std::string_view text);

/// Turns the actions that swipes can be bound to into keyboard shortcuts (posted one after
/// another on the serial queue "com.vanto.system-actions"), finds the action bound to a swipe,
/// and forwards "Toggle App Switcher" to the callback the coordinator installs.
class SystemActionController {
public:
    static constexpr std::uint16_t kVK_UpArrow = 126;
    static constexpr std::uint16_t kVK_DownArrow = 125;
    static constexpr std::uint16_t kVK_LeftArrow = 123;
    static constexpr std::uint16_t kVK_RightArrow = 124;
    static constexpr std::uint16_t kVK_Tab = 48;
    static constexpr std::uint16_t kVK_Command = 55;
    static constexpr std::uint16_t kVK_Shift = 56;
    static constexpr std::uint16_t kVK_Control = 59;

    static constexpr double kModifierPauseSeconds = 0.012;
    static constexpr double kKeyPressSeconds = 0.030;

    static SystemActionController& shared();

    /// Queues the shortcut of `action` or calls the app-switcher callback; other actions do nothing.
    void perform(GestureAction action);

    /// Queues one Control+key shortcut posted as `variant` says.
    void postControlShortcut(std::uint16_t keyCode, KeyComboVariant variant);

    void triggerMissionControl();
    void triggerShowDesktop();
    void triggerNextSpace();
    void triggerPreviousSpace();

    /// The action bound to a swipe: that of the first binding of the swipe's gesture type when it
    /// is switched on and not "No Action"; none otherwise.
    static std::optional<GestureAction> swipeAction(SwipeDirection direction, int fingers,
                                                    const std::vector<GestureBinding>& bindings);

    KeyComboVariant shortcutVariant() const { return shortcutVariant_.load(); }
    void setShortcutVariant(KeyComboVariant variant) { shortcutVariant_.store(variant); }

    /// Installed once by the coordinator; runs on the caller's thread of perform().
    void setOnToggleAppSwitcher(std::function<void()> callback);

    /// Waits until every shortcut queued before this call has been posted.
    void waitUntilIdle();
    /// Waits at most `seconds` for the queued shortcuts.
    bool finish(double seconds);

private:
    SystemActionController();

    void postApplicationSwitch(bool reverse);
    using Modifier = std::pair<std::uint16_t, std::uint64_t>;
    static void postSequence(std::uint16_t keyCode, const std::vector<Modifier>& modifiers);

    std::atomic<KeyComboVariant> shortcutVariant_{KeyComboVariant::hidModifierSequence};
    std::mutex callbackLock_;
    std::function<void()> onToggleAppSwitcher_;
    SerialQueue queue_;
};

}  // namespace vanto
