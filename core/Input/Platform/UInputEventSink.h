#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Input/Platform/InputEventSink.h"
#include "Input/Platform/NativeInputTranslation.h"

struct libevdev_uinput;

namespace vanto {

/// One evdev event for one of the two virtual devices.
struct EvdevEvent {
    enum class Device { pointer, keyboard };
    Device device = Device::pointer;
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;
    friend bool operator==(const EvdevEvent&, const EvdevEvent&) = default;
};

/// Turns the sink's calls into evdev events for an absolute pointer device (warps, buttons,
/// high-resolution wheels) and a keyboard device. Pure; one owner serializes the calls.
class UInputTranslator {
public:
    explicit UInputTranslator(Rect displayBounds);

    const Rect& displayBounds() const { return bounds_; }
    std::vector<EvdevEvent> warp(ScreenPoint location) const;
    std::vector<EvdevEvent> mouse(const MouseEvent& event, double nowSeconds);
    std::vector<EvdevEvent> scroll(const ScrollWheelEvent& event, double nowSeconds);
    std::vector<EvdevEvent> key(const KeyEvent& event);
    std::vector<EvdevEvent> releaseAll();

private:
    void appendKeys(const std::vector<NativeKeyAction>& actions, std::vector<EvdevEvent>& out);
    void setButton(int button, bool down, std::vector<EvdevEvent>& out);

    Rect bounds_;
    ShortcutTranslator shortcuts_;
    ClickRunFilter clicks_;
    WheelAccumulator vertical_;
    WheelAccumulator horizontal_;
    WheelAccumulator zoom_;
    std::vector<int> buttonsDown_;
};

/// Posts input through two /dev/uinput devices (for Wayland sessions, where XTest is absent).
/// The cursor position cannot be read back there; the main display's size comes from the first
/// connected DRM connector's preferred mode.
class UInputEventSink final : public InputEventSink {
public:
    static constexpr const char* kDefaultDevicePath = "/dev/uinput";
    static constexpr Rect kFallbackDisplayBounds{0, 0, 1920, 1080};

    /// Opens the devices; none, with a message naming the path and the reason in `error`, when
    /// `devicePath` cannot be opened for writing.
    static std::shared_ptr<UInputEventSink> open(const std::string& devicePath, std::string* error);
    ~UInputEventSink() override;

    std::string name() const override { return "uinput"; }
    void warpCursor(ScreenPoint location) override;
    bool postMouseEvent(const MouseEvent& event) override;
    bool postScrollWheelEvent(const ScrollWheelEvent& event) override;
    bool canCreateKeyEvent(std::uint16_t keyCode) override;
    void postKeyEvent(const KeyEvent& event) override;
    std::optional<ScreenPoint> cursorPosition() override { return std::nullopt; }
    Rect mainDisplayBounds() override;
    void releaseAll() override;

private:
    UInputEventSink(Rect bounds, libevdev_uinput* pointer, libevdev_uinput* keyboard);
    void write(const std::vector<EvdevEvent>& events);

    std::mutex mutex_;
    UInputTranslator translator_;
    libevdev_uinput* pointer_;
    libevdev_uinput* keyboard_;
};

/// The size of the first connected display that the kernel's DRM connectors report (their
/// preferred mode), read from `sysfsRoot` (/sys/class/drm); none when none is connected.
std::optional<Rect> drmDisplayBounds(const std::string& sysfsRoot = "/sys/class/drm");

}  // namespace vanto
