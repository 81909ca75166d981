/*
 * Turns gesture actions into keyboard shortcuts posted on queue_, off the caller's thread, so the
 * pauses between key events never block the caller. Control+arrow shortcuts are posted in one of
 * four variants, whose titles are parsed and printed through kVariantNames. Application switching
 * holds Command, plus Shift for reverse, around Tab. The app-switcher toggle runs a callback
 * guarded by its own lock, and swipeAction maps a swipe to the first binding of the matching
 * gesture type.
 */
#include "Input/SystemActionController.h"

#include <array>

#include "Configuration/EnumTitles.h"
#include "Input/Platform/InputEventSink.h"
#include "Utilities/DiagnosticsLogger.h"

namespace vanto {

namespace {

// These titles are looked up by KeyComboVariant through titleAt and enumFromTitle, so their order
// has to follow the enum's order.
constexpr std::array<std::string_view, 4> kVariantNames = {"hidArrowOnly", "hidArrowWithFn", "hidModifierSequence",
                                                           "legacyDoublePost"};

// Control travels only in the flags of the key events; no separate modifier key events are sent.
// With sessionToo, each event goes first to the session tap and then to the HID tap, marked with
// the combined-session source. Down and up are kKeyPressSeconds apart.
void postKeyPair(InputEventSink& sink, std::uint16_t keyCode, std::uint64_t flags, bool sessionToo) {
    // A Control+key pair is posted only when both of its events can be created.
    if (!sink.canCreateKeyEvent(keyCode)) return;
    const auto source = sessionToo ? EventSourceState::combinedSession : EventSourceState::hidSystem;
    const KeyEvent down{KeyEventType::keyDown, keyCode, flags, EventTap::hid, source};
    const KeyEvent up{KeyEventType::keyUp, keyCode, flags, EventTap::hid, source};
    auto postAt = [&](KeyEvent event) {
        if (sessionToo) {
            event.tap = EventTap::session;
            sink.postKeyEvent(event);
        }
        event.tap = EventTap::hid;
        sink.postKeyEvent(event);
    };
    postAt(down);
    sink.pause(SystemActionController::kKeyPressSeconds);
    postAt(up);
}

}  // namespace

std::string_view toString(KeyComboVariant variant) { return detail::titleAt(kVariantNames, variant); }

std::optional<KeyComboVariant> keyComboVariantFromString(std::string_view text) {
    return detail::enumFromTitle<KeyComboVariant>(kVariantNames, text);
}

SystemActionController& SystemActionController::shared() {
    static SystemActionController instance;
    return instance;
}

SystemActionController::SystemActionController()
    : queue_("com.vanto.system-actions", QualityOfService::userInteractive) {}

void SystemActionController::perform(GestureAction action) {
    switch (action) {
        // The variant is read when perform is called, on the caller's thread. The posting itself
        // happens later on queue_.
        case GestureAction::missionControl: postControlShortcut(kVK_UpArrow, shortcutVariant()); break;
        case GestureAction::showDesktop: postControlShortcut(kVK_DownArrow, shortcutVariant()); break;
        case GestureAction::previousSpace: postControlShortcut(kVK_LeftArrow, shortcutVariant()); break;
        case GestureAction::nextSpace: postControlShortcut(kVK_RightArrow, shortcutVariant()); break;
        case GestureAction::nextApplication: postApplicationSwitch(false); break;
        case GestureAction::previousApplication: postApplicationSwitch(true); break;
        case GestureAction::toggleAppSwitcher: {
            // The callback is copied under the lock and run outside it. This lets it call
            // setOnToggleAppSwitcher without deadlocking, and a concurrent replacement does not
            // affect this run.
            std::function<void()> callback;
            {
                std::lock_guard guard(callbackLock_);
                callback = onToggleAppSwitcher_;
            }
            if (callback) callback();
            break;
        }
        default: break;
    }
}

void SystemActionController::triggerMissionControl() { perform(GestureAction::missionControl); }
void SystemActionController::triggerShowDesktop() { perform(GestureAction::showDesktop); }
void SystemActionController::triggerNextSpace() { perform(GestureAction::nextSpace); }
void SystemActionController::triggerPreviousSpace() { perform(GestureAction::previousSpace); }

void SystemActionController::postControlShortcut(std::uint16_t keyCode, KeyComboVariant variant) {
    queue_.async([keyCode, variant] {
        // The sink is fetched when the task runs, not when it is queued.
        auto sink = currentInputEventSink();
        switch (variant) {
            case KeyComboVariant::hidArrowOnly: postKeyPair(*sink, keyCode, event_flags::kControl, false); break;
            case KeyComboVariant::hidArrowWithFn:
                postKeyPair(*sink, keyCode, event_flags::kControl | event_flags::kSecondaryFn, false);
                break;
            case KeyComboVariant::hidModifierSequence:
                // Presses Control as its own flagsChanged event before the key. postSequence adds
                // the secondary Fn flag for arrow keys.
                postSequence(keyCode, {{kVK_Control, event_flags::kControl}});
                break;
            case KeyComboVariant::legacyDoublePost: postKeyPair(*sink, keyCode, event_flags::kControl, true); break;
        }
        // Recorded even when canCreateKeyEvent skipped every event.
        DiagnosticsLogger::shared().recordEvent();
    });
}

void SystemActionController::postApplicationSwitch(bool reverse) {
    queue_.async([reverse] {
        std::vector<Modifier> modifiers{{kVK_Command, event_flags::kCommand}};
        if (reverse) modifiers.emplace_back(kVK_Shift, event_flags::kShift);
        postSequence(kVK_Tab, modifiers);
        DiagnosticsLogger::shared().recordEvent();
    });
}

void SystemActionController::postSequence(std::uint16_t keyCode, const std::vector<Modifier>& modifiers) {
    // Flags accumulate as modifiers go down. For example, Command then Shift send flagsChanged
    // with kCommand and then kCommand|kShift, and Tab goes down and up with both. On release,
    // Shift goes up with kCommand left, then Command with 0. Every pause is kept even when a
    // modifier event cannot be created, so the timing stays the same.
    auto sink = currentInputEventSink();
    std::uint64_t flags = 0;
    for (const auto& [modifierKey, mask] : modifiers) {
        flags |= mask;
        if (sink->canCreateKeyEvent(modifierKey)) {
            sink->postKeyEvent({KeyEventType::flagsChanged, modifierKey, flags});
        }
        sink->pause(kModifierPauseSeconds);
    }
    if (sink->canCreateKeyEvent(keyCode)) {
        const std::uint64_t keyFlags = flags | (isArrowKey(keyCode) ? event_flags::kSecondaryFn : 0);
        sink->postKeyEvent({KeyEventType::keyDown, keyCode, keyFlags});
        sink->pause(kKeyPressSeconds);
        sink->postKeyEvent({KeyEventType::keyUp, keyCode, keyFlags});
    }
    sink->pause(kModifierPauseSeconds);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        flags &= ~it->second;
        if (sink->canCreateKeyEvent(it->first)) {
            sink->postKeyEvent({KeyEventType::flagsChanged, it->first, flags});
        }
        sink->pause(kModifierPauseSeconds);
    }
}

std::optional<GestureAction> SystemActionController::swipeAction(SwipeDirection direction, int fingers,
                                                                 const std::vector<GestureBinding>& bindings) {
    GestureType type = GestureType::threeFingerSwipeUp;
    switch (direction) {
        case SwipeDirection::up: type = GestureType::threeFingerSwipeUp; break;
        case SwipeDirection::down: type = GestureType::threeFingerSwipeDown; break;
        case SwipeDirection::left:
            type = fingers >= 4 ? GestureType::fourFingerSwipeLeft : GestureType::threeFingerSwipeLeft;
            break;
        case SwipeDirection::right:
            type = fingers >= 4 ? GestureType::fourFingerSwipeRight : GestureType::threeFingerSwipeRight;
            break;
    }
    for (const GestureBinding& binding : bindings) {
        if (binding.gestureType != type) continue;
        // Only the first binding for the type counts. If it is disabled or set to none, the search
        // ends with no action, even when a later binding matches.
        if (binding.isEnabled && binding.action != GestureAction::none) return binding.action;
        return std::nullopt;
    }
    return std::nullopt;
}

void SystemActionController::setOnToggleAppSwitcher(std::function<void()> callback) {
    std::lock_guard guard(callbackLock_);
    onToggleAppSwitcher_ = std::move(callback);
}

void SystemActionController::waitUntilIdle() { queue_.drain(); }

// Waits at most `seconds` for queued tasks and returns what drainFor reports.
bool SystemActionController::finish(double seconds) { return queue_.drainFor(seconds); }

}  // namespace vanto
