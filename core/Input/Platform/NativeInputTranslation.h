#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Input/Platform/InputEvents.h"

namespace vanto {

/// The Linux (evdev) key code of a virtual key code; 0 when the key has no counterpart here.
/// Command becomes Alt, so that Command+Tab is the desktop's Alt+Tab.
int evdevKeyCode(std::uint16_t keyCode);

/// What the window manager can do for us through its standard requests.
struct DesktopSupport {
    bool switchesDesktops = false;     ///< current-desktop requests
    bool togglesShowingDesktop = false;  ///< showing-desktop requests
};

/// One thing a Linux back end does for a keyboard event.
struct NativeKeyAction {
    enum class Kind { press, release, previousDesktop, nextDesktop, toggleShowDesktop };
    Kind kind = Kind::press;
    int key = 0;  ///< evdev key code for press and release
    friend bool operator==(const NativeKeyAction&, const NativeKeyAction&) = default;
};

/// Turns the keyboard events of the engine's shortcuts into what a Linux desktop understands:
/// Control+Left/Right switch to the previous/next desktop and Control+Down toggles "show
/// desktop" through the window manager when it supports that; Control+Up taps Super (the
/// overview on common desktops); Command is Alt. Everything else is pressed literally.
/// Control is held back until the key it modifies shows what it is for, so that it never
/// reaches the desktop around a translated shortcut. Events at the session tap repeat those at
/// the hardware tap and are dropped. Not thread-safe: one owner serializes the calls.
class ShortcutTranslator {
public:
    std::vector<NativeKeyAction> translate(const KeyEvent& event, DesktopSupport support);
    /// Releases every key still pressed and forgets the rest.
    std::vector<NativeKeyAction> releaseAll();

private:
    void press(int key, std::vector<NativeKeyAction>& out);
    void release(int key, std::vector<NativeKeyAction>& out);

    bool controlPending_ = false;
    std::map<int, int> pressCounts_;
    std::vector<int> pressOrder_;
    std::map<std::uint16_t, std::vector<int>> implicitModifiers_;
    std::set<std::uint16_t> consumedKeys_;
};

/// Pixel scrolling as wheel steps: one notch per kPixelsPerNotch pixels (and 120 high-resolution
/// units per notch), with the remainder carried to the next event. A change of direction or a
/// pause longer than kIdleResetSeconds drops the remainder.
class WheelAccumulator {
public:
    static constexpr double kPixelsPerNotch = 40.0;
    static constexpr int kHighResolutionUnitsPerNotch = 120;
    static constexpr double kIdleResetSeconds = 0.5;

    struct Steps {
        int notches = 0;
        int highResolutionUnits = 0;
        friend bool operator==(const Steps&, const Steps&) = default;
    };

    Steps add(double pixels, double nowSeconds);

private:
    double pendingUnits_ = 0;  // high-resolution units not sent yet (fraction)
    int unitsSinceNotch_ = 0;  // high-resolution units sent since the last notch
    std::optional<double> lastTime_;
};

/// X and libinput have no click state: they count presses that follow each other quickly at
/// one place. A left press with click state N is therefore held back when the run of presses
/// it belongs to already holds N presses (a click followed by a double click would otherwise
/// arrive as a triple click); its release is held back with it. A release with click state 1
/// (a drag's end, an emergency release) always goes out.
class ClickRunFilter {
public:
    static constexpr double kMultiClickSeconds = 0.4;
    static constexpr double kMultiClickDistancePoints = 8.0;

    bool admitPress(std::int64_t clickState, ScreenPoint location, double nowSeconds);
    bool admitRelease(std::int64_t clickState);

private:
    int runPresses_ = 0;
    std::optional<double> lastPressTime_;
    ScreenPoint lastPressLocation_;
    bool pressHeldBack_ = false;
};

}  // namespace vanto
