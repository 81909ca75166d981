#pragma once

#include <cstdint>
#include <optional>

#include "Utilities/Geometry.h"

namespace vanto {

/// Mouse event types, numbered as the engine's event model numbers them.
enum class MouseEventType : int {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
};

enum class MouseButton : int { left = 0, right = 1 };

/// One synthesized mouse event. `location` is in global display coordinates
/// (points, origin at the top left of the main display).
struct MouseEvent {
    MouseEventType type = MouseEventType::mouseMoved;
    ScreenPoint location;
    MouseButton button = MouseButton::left;
    std::int64_t clickState = 0;  ///< 0 for moves; 1, 2, ... for presses and releases
    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

enum class ScrollUnit { pixel, line };

/// One synthesized scroll-wheel event. Wheel 1 is vertical (positive: towards the top of
/// the content), wheel 2 horizontal (positive: towards the left).
struct ScrollWheelEvent {
    ScrollUnit units = ScrollUnit::pixel;
    int wheelCount = 1;
    std::int32_t wheel1 = 0;
    std::int32_t wheel2 = 0;
    std::int32_t wheel3 = 0;
    std::optional<ScreenPoint> location;  ///< where the event lands; the cursor position when absent
    std::optional<std::uint64_t> flags;  ///< replaces the modifier flags when present
    bool isContinuous = false;
    friend bool operator==(const ScrollWheelEvent&, const ScrollWheelEvent&) = default;
};

enum class KeyEventType { keyDown, keyUp, flagsChanged };

/// Where an event enters the event stream: at the hardware level or at the login session.
enum class EventTap { hid, session };

/// The modifier state that an event's source draws from.
enum class EventSourceState { hidSystem, combinedSession };

/// One synthesized keyboard event. `keyCode` is a virtual key code of `KeyCode`; for a
/// flags-changed event it names the modifier key and `flags` holds the modifiers down afterwards.
struct KeyEvent {
    KeyEventType type = KeyEventType::keyDown;
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    EventTap tap = EventTap::hid;
    EventSourceState sourceState = EventSourceState::hidSystem;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

/// Modifier flag masks of keyboard and scroll events.
namespace event_flags {
inline constexpr std::uint64_t kShift = 0x20000;
inline constexpr std::uint64_t kControl = 0x40000;
inline constexpr std::uint64_t kAlternate = 0x80000;  ///< Option, Alt on Linux keyboards
inline constexpr std::uint64_t kCommand = 0x100000;
inline constexpr std::uint64_t kSecondaryFn = 0x800000;
inline constexpr std::uint64_t kModifiers = kShift | kControl | kAlternate | kCommand;
}  // namespace event_flags

/// Virtual key codes of the keys the engine posts (and a few more that the back ends translate).
namespace key_code {
inline constexpr std::uint16_t kReturn = 36;
inline constexpr std::uint16_t kTab = 48;
inline constexpr std::uint16_t kSpace = 49;
inline constexpr std::uint16_t kDelete = 51;
inline constexpr std::uint16_t kEscape = 53;
inline constexpr std::uint16_t kRightCommand = 54;
inline constexpr std::uint16_t kCommand = 55;
inline constexpr std::uint16_t kShift = 56;
inline constexpr std::uint16_t kOption = 58;
inline constexpr std::uint16_t kControl = 59;
inline constexpr std::uint16_t kRightShift = 60;
inline constexpr std::uint16_t kRightOption = 61;
inline constexpr std::uint16_t kRightControl = 62;
inline constexpr std::uint16_t kLeftArrow = 123;
inline constexpr std::uint16_t kRightArrow = 124;
inline constexpr std::uint16_t kDownArrow = 125;
inline constexpr std::uint16_t kUpArrow = 126;
}  // namespace key_code

/// The modifier mask of a modifier key code, 0 for other keys.
constexpr std::uint64_t modifierMask(std::uint16_t keyCode) {
    switch (keyCode) {
        case key_code::kCommand:
        case key_code::kRightCommand: return event_flags::kCommand;
        case key_code::kShift:
        case key_code::kRightShift: return event_flags::kShift;
        case key_code::kOption:
        case key_code::kRightOption: return event_flags::kAlternate;
        case key_code::kControl:
        case key_code::kRightControl: return event_flags::kControl;
        default: return 0;
    }
}

constexpr bool isArrowKey(std::uint16_t keyCode) {
    return keyCode >= key_code::kLeftArrow && keyCode <= key_code::kUpArrow;
}

}  // namespace vanto
