#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include "Utilities/Geometry.h"

namespace vanto {

/// Direction of an accepted open-hand swipe, as the user sees it on the screen.
enum class SwipeDirection { up, down, left, right };
inline constexpr std::array<SwipeDirection, 4> kAllSwipeDirections = {SwipeDirection::up, SwipeDirection::down,
                                                                      SwipeDirection::left, SwipeDirection::right};
/// "up", "down", "left", "right".
std::string_view toString(SwipeDirection direction);
/// Exact, case-sensitive match of the four strings; none otherwise.
std::optional<SwipeDirection> swipeDirectionFromString(std::string_view text);

/// The one gesture a frame was classified as, with its payload. Points other than the zoom
/// anchor are normalized image coordinates (origin bottom left), whatever their field's name.
namespace gesture {

struct Pointing {
    NormalizedPoint normalizedPoint;
    friend bool operator==(const Pointing&, const Pointing&) = default;
};
struct PinchPending {
    NormalizedPoint normalizedPoint;
    double duration = 0;  ///< seconds since the pinch began
    friend bool operator==(const PinchPending&, const PinchPending&) = default;
};
/// Payload: the normalized fingertip position at which the released pinch began.
struct LeftClicked {
    NormalizedPoint screenPoint;
    friend bool operator==(const LeftClicked&, const LeftClicked&) = default;
};
struct DoubleClicked {
    NormalizedPoint screenPoint;
    friend bool operator==(const DoubleClicked&, const DoubleClicked&) = default;
};
/// Payload: the current normalized index fingertip.
struct Dragging {
    NormalizedPoint screenPoint;
    friend bool operator==(const Dragging&, const Dragging&) = default;
};
/// Payload: the normalized index fingertip.
struct RightClicked {
    NormalizedPoint screenPoint;
    friend bool operator==(const RightClicked&, const RightClicked&) = default;
};
struct Scrolling {
    double deltaY = 0;
    double deltaX = 0;
    friend bool operator==(const Scrolling&, const Scrolling&) = default;
};
struct Swiping {
    SwipeDirection direction = SwipeDirection::up;
    int fingers = 3;
    friend bool operator==(const Swiping&, const Swiping&) = default;
};
/// The anchor is a screen point (global, top-left origin): the cursor when the zoom began.
struct Zooming {
    double scaleDelta = 0;
    ScreenPoint anchorPoint;
    friend bool operator==(const Zooming&, const Zooming&) = default;
};
struct TwoHandZooming {
    double scaleDelta = 0;
    friend bool operator==(const TwoHandZooming&, const TwoHandZooming&) = default;
};
struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
};
struct Paused {
    friend bool operator==(const Paused&, const Paused&) = default;
};

}  // namespace gesture

/// A default-constructed state is idle; equality compares the case and every payload field.
using RecognizedGestureState =
    std::variant<gesture::Idle, gesture::Pointing, gesture::PinchPending, gesture::LeftClicked,
                 gesture::DoubleClicked, gesture::Dragging, gesture::RightClicked, gesture::Scrolling,
                 gesture::Swiping, gesture::Zooming, gesture::TwoHandZooming, gesture::Paused>;

/// The case name of a state ("pointing", "idle", ...), for logs and tests.
std::string_view caseName(const RecognizedGestureState& state);

template <typename Case>
bool is(const RecognizedGestureState& state) {
    return std::holds_alternative<Case>(state);
}

}  // namespace vanto
