#include "Input/Platform/UInputEventSink.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Utilities/Clock.h"

namespace vanto {

namespace {

constexpr EvdevEvent::Device kPointer = EvdevEvent::Device::pointer;
constexpr EvdevEvent::Device kKeyboard = EvdevEvent::Device::keyboard;

constexpr int kKeyboardKeys[] = {KEY_LEFTCTRL, KEY_RIGHTCTRL, KEY_LEFTALT, KEY_RIGHTALT, KEY_LEFTSHIFT,
                                 KEY_RIGHTSHIFT, KEY_LEFTMETA, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_TAB,
                                 KEY_ENTER, KEY_SPACE, KEY_BACKSPACE, KEY_ESC};

void sync(EvdevEvent::Device device, std::vector<EvdevEvent>& out) { out.push_back({device, EV_SYN, SYN_REPORT, 0}); }

}  // namespace

UInputTranslator::UInputTranslator(Rect displayBounds) : bounds_(displayBounds) {}

std::vector<EvdevEvent> UInputTranslator::warp(ScreenPoint location) const {
    auto axis = [](double value, double size) {
        const double maximum = std::max(size - 1, 0.0);
        return static_cast<std::int32_t>(std::lround(std::clamp(value, 0.0, maximum)));
    };
    std::vector<EvdevEvent> out{{kPointer, EV_ABS, ABS_X, axis(location.x - bounds_.x, bounds_.width)},
                                {kPointer, EV_ABS, ABS_Y, axis(location.y - bounds_.y, bounds_.height)}};
    sync(kPointer, out);
    return out;
}

void UInputTranslator::setButton(int button, bool down, std::vector<EvdevEvent>& out) {
    auto it = std::find(buttonsDown_.begin(), buttonsDown_.end(), button);
    if (down && it == buttonsDown_.end()) buttonsDown_.push_back(button);
    if (!down && it != buttonsDown_.end()) buttonsDown_.erase(it);
    out.push_back({kPointer, EV_KEY, static_cast<std::uint16_t>(button), down ? 1 : 0});
    sync(kPointer, out);
}

std::vector<EvdevEvent> UInputTranslator::mouse(const MouseEvent& event, double nowSeconds) {
    std::vector<EvdevEvent> out = warp(event.location);
    switch (event.type) {
        case MouseEventType::leftMouseDown:
            if (clicks_.admitPress(event.clickState, event.location, nowSeconds)) setButton(BTN_LEFT, true, out);
            break;
        case MouseEventType::leftMouseUp:
            if (clicks_.admitRelease(event.clickState)) setButton(BTN_LEFT, false, out);
            break;
        case MouseEventType::rightMouseDown: setButton(BTN_RIGHT, true, out); break;
        case MouseEventType::rightMouseUp: setButton(BTN_RIGHT, false, out); break;
        case MouseEventType::mouseMoved:
        case MouseEventType::leftMouseDragged: break;
    }
    return out;
}

std::vector<EvdevEvent> UInputTranslator::scroll(const ScrollWheelEvent& event, double nowSeconds) {
    std::vector<EvdevEvent> out;
    const bool isZoom = event.flags && (*event.flags & event_flags::kControl);
    const auto vertical = (isZoom ? zoom_ : vertical_).add(event.wheel1, nowSeconds);
    WheelAccumulator::Steps horizontal;
    if (!isZoom && event.wheelCount >= 2) horizontal = horizontal_.add(event.wheel2, nowSeconds);
    if (vertical.highResolutionUnits == 0 && horizontal.highResolutionUnits == 0) return out;
    if (event.location) out = warp(*event.location);
    if (isZoom) {
        out.push_back({kKeyboard, EV_KEY, KEY_LEFTCTRL, 1});
        sync(kKeyboard, out);
    }
    // Positive wheel values scroll towards the top and the left; evdev's horizontal wheel
    // counts towards the right.
    if (vertical.highResolutionUnits != 0) {
        out.push_back({kPointer, EV_REL, REL_WHEEL_HI_RES, vertical.highResolutionUnits});
        if (vertical.notches != 0) out.push_back({kPointer, EV_REL, REL_WHEEL, vertical.notches});
    }
    if (horizontal.highResolutionUnits != 0) {
        out.push_back({kPointer, EV_REL, REL_HWHEEL_HI_RES, -horizontal.highResolutionUnits});
        if (horizontal.notches != 0) out.push_back({kPointer, EV_REL, REL_HWHEEL, -horizontal.notches});
    }
    sync(kPointer, out);
    if (isZoom) {
        out.push_back({kKeyboard, EV_KEY, KEY_LEFTCTRL, 0});
        sync(kKeyboard, out);
    }
    return out;
}

void UInputTranslator::appendKeys(const std::vector<NativeKeyAction>& actions, std::vector<EvdevEvent>& out) {
    for (const auto& action : actions) {
        if (action.kind != NativeKeyAction::Kind::press && action.kind != NativeKeyAction::Kind::release) continue;
        out.push_back({kKeyboard, EV_KEY, static_cast<std::uint16_t>(action.key),
                       action.kind == NativeKeyAction::Kind::press ? 1 : 0});
        sync(kKeyboard, out);
    }
}

std::vector<EvdevEvent> UInputTranslator::key(const KeyEvent& event) {
    // No window-manager channel here: desktop shortcuts stay key presses.
    std::vector<EvdevEvent> out;
    appendKeys(shortcuts_.translate(event, DesktopSupport{}), out);
    return out;
}

std::vector<EvdevEvent> UInputTranslator::releaseAll() {
    std::vector<EvdevEvent> out;
    appendKeys(shortcuts_.releaseAll(), out);
    const auto buttons = buttonsDown_;
    for (int button : buttons) setButton(button, false, out);
    return out;
}

std::optional<Rect> drmDisplayBounds(const std::string& sysfsRoot) {
    std::error_code error;
    std::vector<std::filesystem::path> connectors;
    for (const auto& entry : std::filesystem::directory_iterator(sysfsRoot, error)) {
        connectors.push_back(entry.path());
    }
    std::sort(connectors.begin(), connectors.end());
    for (const auto& connector : connectors) {
        std::ifstream status(connector / "status");
        std::string state;
        if (!(status >> state) || state != "connected") continue;
        std::ifstream modes(connector / "modes");
        std::string mode;
        if (!(modes >> mode)) continue;
        int width = 0, height = 0;
        if (std::sscanf(mode.c_str(), "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
            return Rect{0, 0, static_cast<double>(width), static_cast<double>(height)};
        }
    }
    return std::nullopt;
}

namespace {

libevdev_uinput* createDevice(const std::string& path, libevdev* device, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (error) {
            *error = "cannot open " + path + ": " + std::strerror(errno) +
                     " (synthesized input needs an X11 session with XTest, or write access to " + path + ")";
        }
        return nullptr;
    }
    libevdev_uinput* uinput = nullptr;
    const int result = libevdev_uinput_create_from_device(device, fd, &uinput);
    if (result != 0) {
        if (error) *error = "cannot create a virtual input device through " + path + ": " + std::strerror(-result);
        ::close(fd);
        return nullptr;
    }
    return uinput;
}

void destroyDevice(libevdev_uinput* uinput) {
    if (!uinput) return;
    const int fd = libevdev_uinput_get_fd(uinput);
    libevdev_uinput_destroy(uinput);
    ::close(fd);
}

}  // namespace

std::shared_ptr<UInputEventSink> UInputEventSink::open(const std::string& devicePath, std::string* error) {
    const Rect bounds = drmDisplayBounds().value_or(kFallbackDisplayBounds);

    libevdev* pointer = libevdev_new();
    libevdev_set_name(pointer, "Vanto virtual pointer");
    input_absinfo xAxis{0, 0, static_cast<int>(bounds.width) - 1, 0, 0, 1};
    input_absinfo yAxis{0, 0, static_cast<int>(bounds.height) - 1, 0, 0, 1};
    libevdev_enable_event_code(pointer, EV_ABS, ABS_X, &xAxis);
    libevdev_enable_event_code(pointer, EV_ABS, ABS_Y, &yAxis);
    for (int button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) libevdev_enable_event_code(pointer, EV_KEY, button, nullptr);
    for (int axis : {REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES}) {
        libevdev_enable_event_code(pointer, EV_REL, axis, nullptr);
    }
    libevdev* keyboard = libevdev_new();
    libevdev_set_name(keyboard, "Vanto virtual keyboard");
    for (int key : kKeyboardKeys) libevdev_enable_event_code(keyboard, EV_KEY, key, nullptr);

    libevdev_uinput* pointerDevice = createDevice(devicePath, pointer, error);
    libevdev_uinput* keyboardDevice = pointerDevice ? createDevice(devicePath, keyboard, error) : nullptr;
    libevdev_free(pointer);
    libevdev_free(keyboard);
    if (!pointerDevice || !keyboardDevice) {
        destroyDevice(pointerDevice);
        return nullptr;
    }
    return std::shared_ptr<UInputEventSink>(new UInputEventSink(bounds, pointerDevice, keyboardDevice));
}

UInputEventSink::UInputEventSink(Rect bounds, libevdev_uinput* pointer, libevdev_uinput* keyboard)
    : translator_(bounds), pointer_(pointer), keyboard_(keyboard) {}

UInputEventSink::~UInputEventSink() {
    releaseAll();
    destroyDevice(pointer_);
    destroyDevice(keyboard_);
}

void UInputEventSink::write(const std::vector<EvdevEvent>& events) {
    for (const auto& event : events) {
        libevdev_uinput_write_event(event.device == kPointer ? pointer_ : keyboard_, event.type, event.code,
                                    event.value);
    }
}

void UInputEventSink::warpCursor(ScreenPoint location) {
    std::lock_guard guard(mutex_);
    write(translator_.warp(location));
}

bool UInputEventSink::postMouseEvent(const MouseEvent& event) {
    std::lock_guard guard(mutex_);
    write(translator_.mouse(event, monotonicSeconds()));
    return true;
}

bool UInputEventSink::postScrollWheelEvent(const ScrollWheelEvent& event) {
    std::lock_guard guard(mutex_);
    write(translator_.scroll(event, monotonicSeconds()));
    return true;
}

bool UInputEventSink::canCreateKeyEvent(std::uint16_t keyCode) { return evdevKeyCode(keyCode) != 0; }

void UInputEventSink::postKeyEvent(const KeyEvent& event) {
    std::lock_guard guard(mutex_);
    write(translator_.key(event));
}

Rect UInputEventSink::mainDisplayBounds() {
    std::lock_guard guard(mutex_);
    return translator_.displayBounds();
}

void UInputEventSink::releaseAll() {
    std::lock_guard guard(mutex_);
    write(translator_.releaseAll());
}

}  // namespace vanto
