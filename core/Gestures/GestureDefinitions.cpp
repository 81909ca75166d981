/*
 * Gives the swipe directions and the recognized gesture states their string names. The direction
 * parser searches kAllSwipeDirections through toString, so the four strings are written in one
 * place only.
 */
#include "Gestures/GestureDefinitions.h"

namespace vanto {

std::string_view toString(SwipeDirection direction) {
    switch (direction) {
    case SwipeDirection::up: return "up";
    case SwipeDirection::down: return "down";
    case SwipeDirection::left: return "left";
    case SwipeDirection::right: return "right";
    }
    // Reached only for a value outside the four cases, which then reads as "up".
    return "up";
}

std::optional<SwipeDirection> swipeDirectionFromString(std::string_view text) {
    for (SwipeDirection direction : kAllSwipeDirections) {
        if (toString(direction) == text) return direction;
    }
    return std::nullopt;
}

std::string_view caseName(const RecognizedGestureState& state) {
    // One overload per variant alternative: std::visit does not compile if a case is added to
    // RecognizedGestureState without a name here.
    struct Namer {
        std::string_view operator()(const gesture::Pointing&) const { return "pointing"; }
        std::string_view operator()(const gesture::PinchPending&) const { return "pinchPending"; }
        std::string_view operator()(const gesture::LeftClicked&) const { return "leftClicked"; }
        std::string_view operator()(const gesture::DoubleClicked&) const { return "doubleClicked"; }
        std::string_view operator()(const gesture::Dragging&) const { return "dragging"; }
        std::string_view operator()(const gesture::RightClicked&) const { return "rightClicked"; }
        std::string_view operator()(const gesture::Scrolling&) const { return "scrolling"; }
        std::string_view operator()(const gesture::Swiping&) const { return "swiping"; }
        std::string_view operator()(const gesture::Zooming&) const { return "zooming"; }
        std::string_view operator()(const gesture::TwoHandZooming&) const { return "twoHandZooming"; }
        std::string_view operator()(const gesture::Idle&) const { return "idle"; }
        std::string_view operator()(const gesture::Paused&) const { return "paused"; }
    };
    return std::visit(Namer{}, state);
}

}  // namespace vanto
