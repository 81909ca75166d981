#include "Input/Platform/NativeInputTranslation.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>

namespace vanto {

int evdevKeyCode(std::uint16_t keyCode) {
    switch (keyCode) {
        case key_code::kReturn: return KEY_ENTER;
        case key_code::kTab: return KEY_TAB;
        case key_code::kSpace: return KEY_SPACE;
        case key_code::kDelete: return KEY_BACKSPACE;
        case key_code::kEscape: return KEY_ESC;
        case key_code::kCommand: return KEY_LEFTALT;
        case key_code::kRightCommand: return KEY_RIGHTALT;
        case key_code::kShift: return KEY_LEFTSHIFT;
        case key_code::kRightShift: return KEY_RIGHTSHIFT;
        case key_code::kOption: return KEY_LEFTALT;
        case key_code::kRightOption: return KEY_RIGHTALT;
        case key_code::kControl: return KEY_LEFTCTRL;
        case key_code::kRightControl: return KEY_RIGHTCTRL;
        case key_code::kLeftArrow: return KEY_LEFT;
        case key_code::kRightArrow: return KEY_RIGHT;
        case key_code::kDownArrow: return KEY_DOWN;
        case key_code::kUpArrow: return KEY_UP;
        default: return 0;
    }
}

namespace {

// The key pressed for a modifier that only travels as a flag of the key event.
constexpr std::pair<std::uint64_t, int> kFlagKeys[] = {
    {event_flags::kControl, KEY_LEFTCTRL},
    {event_flags::kShift, KEY_LEFTSHIFT},
    {event_flags::kAlternate, KEY_LEFTALT},
    {event_flags::kCommand, KEY_LEFTALT},
};

}  // namespace

void ShortcutTranslator::press(int key, std::vector<NativeKeyAction>& out) {
    if (pressCounts_[key]++ == 0) {
        pressOrder_.push_back(key);
        out.push_back({NativeKeyAction::Kind::press, key});
    }
}

void ShortcutTranslator::release(int key, std::vector<NativeKeyAction>& out) {
    auto it = pressCounts_.find(key);
    if (it == pressCounts_.end() || it->second == 0) return;
    if (--it->second == 0) {
        pressCounts_.erase(it);
        pressOrder_.erase(std::remove(pressOrder_.begin(), pressOrder_.end(), key), pressOrder_.end());
        out.push_back({NativeKeyAction::Kind::release, key});
    }
}

std::vector<NativeKeyAction> ShortcutTranslator::translate(const KeyEvent& event, DesktopSupport support) {
    std::vector<NativeKeyAction> out;
    if (event.tap == EventTap::session) return out;
    const int key = evdevKeyCode(event.keyCode);

    if (event.type == KeyEventType::flagsChanged) {
        const std::uint64_t mask = modifierMask(event.keyCode);
        if (mask == 0 || key == 0) return out;
        const bool down = (event.flags & mask) != 0;
        if (mask == event_flags::kControl) {
            if (down && !pressCounts_.contains(key)) {
                controlPending_ = true;
                return out;
            }
            if (!down && controlPending_) {
                controlPending_ = false;
                return out;
            }
        }
        if (down) press(key, out);
        else release(key, out);
        return out;
    }

    if (event.type == KeyEventType::keyUp) {
        if (consumedKeys_.erase(event.keyCode) > 0) return out;
        if (key != 0) release(key, out);
        auto implicit = implicitModifiers_.find(event.keyCode);
        if (implicit != implicitModifiers_.end()) {
            for (auto it = implicit->second.rbegin(); it != implicit->second.rend(); ++it) release(*it, out);
            implicitModifiers_.erase(implicit);
        }
        return out;
    }

    // Key down.
    if (key == 0) return out;
    const std::uint64_t modifiers = event.flags & event_flags::kModifiers;
    if (isArrowKey(event.keyCode) && modifiers == event_flags::kControl) {
        std::optional<NativeKeyAction::Kind> request;
        if (event.keyCode == key_code::kLeftArrow && support.switchesDesktops) {
            request = NativeKeyAction::Kind::previousDesktop;
        } else if (event.keyCode == key_code::kRightArrow && support.switchesDesktops) {
            request = NativeKeyAction::Kind::nextDesktop;
        } else if (event.keyCode == key_code::kDownArrow && support.togglesShowingDesktop) {
            request = NativeKeyAction::Kind::toggleShowDesktop;
        }
        if (request || event.keyCode == key_code::kUpArrow) {
            if (request) {
                out.push_back({*request, 0});
            } else {
                out.push_back({NativeKeyAction::Kind::press, KEY_LEFTMETA});
                out.push_back({NativeKeyAction::Kind::release, KEY_LEFTMETA});
            }
            consumedKeys_.insert(event.keyCode);
            return out;
        }
    }
    if ((modifiers & event_flags::kControl) && controlPending_) {
        controlPending_ = false;
        press(KEY_LEFTCTRL, out);
    }
    std::vector<int> implicit;
    for (const auto& [mask, modifierKey] : kFlagKeys) {
        if ((modifiers & mask) && !pressCounts_.contains(modifierKey) &&
            std::find(implicit.begin(), implicit.end(), modifierKey) == implicit.end()) {
            press(modifierKey, out);
            implicit.push_back(modifierKey);
        }
    }
    if (!implicit.empty()) {
        auto& held = implicitModifiers_[event.keyCode];
        held.insert(held.end(), implicit.begin(), implicit.end());
    }
    press(key, out);
    return out;
}

std::vector<NativeKeyAction> ShortcutTranslator::releaseAll() {
    std::vector<NativeKeyAction> out;
    for (auto it = pressOrder_.rbegin(); it != pressOrder_.rend(); ++it) {
        out.push_back({NativeKeyAction::Kind::release, *it});
    }
    pressCounts_.clear();
    pressOrder_.clear();
    implicitModifiers_.clear();
    consumedKeys_.clear();
    controlPending_ = false;
    return out;
}

WheelAccumulator::Steps WheelAccumulator::add(double pixels, double nowSeconds) {
    if (lastTime_ && nowSeconds - *lastTime_ > kIdleResetSeconds) {
        pendingUnits_ = 0;
        unitsSinceNotch_ = 0;
    }
    lastTime_ = nowSeconds;
    if (!std::isfinite(pixels) || pixels == 0) return {};
    const double units = pixels * kHighResolutionUnitsPerNotch / kPixelsPerNotch;
    const bool reversed = (units > 0 && (pendingUnits_ < 0 || unitsSinceNotch_ < 0)) ||
                          (units < 0 && (pendingUnits_ > 0 || unitsSinceNotch_ > 0));
    if (reversed) {
        pendingUnits_ = 0;
        unitsSinceNotch_ = 0;
    }
    pendingUnits_ += units;
    const double whole = std::trunc(pendingUnits_);
    pendingUnits_ -= whole;
    Steps steps;
    steps.highResolutionUnits = static_cast<int>(std::clamp(whole, -1e9, 1e9));
    unitsSinceNotch_ += steps.highResolutionUnits;
    steps.notches = unitsSinceNotch_ / kHighResolutionUnitsPerNotch;
    unitsSinceNotch_ -= steps.notches * kHighResolutionUnitsPerNotch;
    return steps;
}

bool ClickRunFilter::admitPress(std::int64_t clickState, ScreenPoint location, double nowSeconds) {
    const bool continuesRun = lastPressTime_ && nowSeconds - *lastPressTime_ < kMultiClickSeconds &&
                              std::hypot(location.x - lastPressLocation_.x, location.y - lastPressLocation_.y) <
                                  kMultiClickDistancePoints;
    if (!continuesRun) runPresses_ = 0;
    if (clickState >= 2 && runPresses_ >= clickState) {
        pressHeldBack_ = true;
        return false;
    }
    ++runPresses_;
    lastPressTime_ = nowSeconds;
    lastPressLocation_ = location;
    pressHeldBack_ = false;
    return true;
}

bool ClickRunFilter::admitRelease(std::int64_t clickState) {
    if (pressHeldBack_ && clickState >= 2) {
        pressHeldBack_ = false;
        return false;
    }
    return true;
}

}  // namespace vanto
