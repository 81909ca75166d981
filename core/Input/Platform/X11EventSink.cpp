#include "Input/Platform/X11EventSink.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <chrono>
#include <cmath>

#include "Utilities/Clock.h"

namespace vanto {

namespace {

constexpr unsigned kLeftButton = 1;
constexpr unsigned kRightButton = 3;
constexpr unsigned kWheelUpButton = 4;
constexpr unsigned kWheelDownButton = 5;
constexpr unsigned kWheelLeftButton = 6;
constexpr unsigned kWheelRightButton = 7;

KeySym keySymForEvdev(int key) {
    switch (key) {
        case KEY_LEFTCTRL: return XK_Control_L;
        case KEY_RIGHTCTRL: return XK_Control_R;
        case KEY_LEFTALT: return XK_Alt_L;
        case KEY_RIGHTALT: return XK_Alt_R;
        case KEY_LEFTSHIFT: return XK_Shift_L;
        case KEY_RIGHTSHIFT: return XK_Shift_R;
        case KEY_LEFTMETA: return XK_Super_L;
        case KEY_UP: return XK_Up;
        case KEY_DOWN: return XK_Down;
        case KEY_LEFT: return XK_Left;
        case KEY_RIGHT: return XK_Right;
        case KEY_TAB: return XK_Tab;
        case KEY_ENTER: return XK_Return;
        case KEY_SPACE: return XK_space;
        case KEY_BACKSPACE: return XK_BackSpace;
        case KEY_ESC: return XK_Escape;
        default: return NoSymbol;
    }
}

// Our connections never end the process over a failed request (a vanished window, an output
// that went away); errors on other connections go to the handler that was there before.
std::mutex gHandlerMutex;
std::set<Display*> gOwnDisplays;
XErrorHandler gPreviousHandler = nullptr;

int ignoreOwnErrors(Display* display, XErrorEvent* error) {
    {
        std::lock_guard guard(gHandlerMutex);
        if (gOwnDisplays.contains(display)) return 0;
    }
    return gPreviousHandler ? gPreviousHandler(display, error) : 0;
}

Display* openDisplay(const std::string& name) {
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display) return nullptr;
    std::lock_guard guard(gHandlerMutex);
    if (gOwnDisplays.empty() && !gPreviousHandler) gPreviousHandler = XSetErrorHandler(ignoreOwnErrors);
    gOwnDisplays.insert(display);
    return display;
}

void closeDisplay(Display* display) {
    {
        std::lock_guard guard(gHandlerMutex);
        gOwnDisplays.erase(display);
    }
    XCloseDisplay(display);
}

std::optional<long> readCardinal(Display* display, Window window, const char* property) {
    Atom atom = XInternAtom(display, property, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
            Success ||
        !data) {
        return std::nullopt;
    }
    std::optional<long> value;
    if (type == XA_CARDINAL && format == 32 && count == 1) value = reinterpret_cast<long*>(data)[0];
    XFree(data);
    return value;
}

void sendRootMessage(Display* display, const char* messageType, long value) {
    const Window root = DefaultRootWindow(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = XInternAtom(display, messageType, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = value;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

std::shared_ptr<X11EventSink> X11EventSink::connect(std::string* error, const std::string& displayName) {
    XInitThreads();
    Display* display = openDisplay(displayName);
    if (!display) {
        if (error) *error = "cannot open X display \"" + displayName + "\"";
        if (error && displayName.empty()) {
            const char* variable = std::getenv("DISPLAY");
            *error = variable ? "cannot open X display \"" + std::string(variable) + "\"" : "no X display (DISPLAY unset)";
        }
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        if (error) *error = "the X display has no XTest extension";
        closeDisplay(display);
        return nullptr;
    }
    auto sink = std::shared_ptr<X11EventSink>(new X11EventSink(displayName));
    {
        std::lock_guard guard(sink->connectionsMutex_);
        sink->connections_[std::this_thread::get_id()] = display;
    }
    sink->mainDisplayBounds();
    return sink;
}

X11EventSink::X11EventSink(std::string displayName) : displayName_(std::move(displayName)) {}

X11EventSink::~X11EventSink() {
    releaseAll();
    std::lock_guard guard(connectionsMutex_);
    for (auto& [thread, display] : connections_) closeDisplay(display);
    connections_.clear();
}

Display* X11EventSink::connection() {
    std::lock_guard guard(connectionsMutex_);
    auto& display = connections_[std::this_thread::get_id()];
    if (!display) display = openDisplay(displayName_);
    return display;
}

Point X11EventSink::rootPoint(Point global) {
    std::lock_guard guard(stateMutex_);
    return {global.x + origin_.x, global.y + origin_.y};
}

void X11EventSink::moveTo(Display* display, Point global) {
    const Point root = rootPoint(global);
    XTestFakeMotionEvent(display, DefaultScreen(display), static_cast<int>(std::lround(root.x)),
                         static_cast<int>(std::lround(root.y)), CurrentTime);
}

void X11EventSink::setButton(Display* display, unsigned button, bool down) {
    XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
    std::lock_guard guard(stateMutex_);
    if (down) buttonsDown_.insert(button);
    else buttonsDown_.erase(button);
}

void X11EventSink::clickWheel(Display* display, unsigned button, int count) {
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
}

void X11EventSink::setKey(Display* display, int evdevKey, bool down) {
    const KeyCode code = XKeysymToKeycode(display, keySymForEvdev(evdevKey));
    if (code == 0) return;
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    std::lock_guard guard(stateMutex_);
    if (down) keysDown_.insert(evdevKey);
    else keysDown_.erase(evdevKey);
}

void X11EventSink::warpCursor(Point location) {
    Display* display = connection();
    if (!display) return;
    moveTo(display, location);
    XFlush(display);
}

bool X11EventSink::postMouseEvent(const MouseEvent& event) {
    Display* display = connection();
    if (!display) return false;
    moveTo(display, event.location);
    const double now = monotonicSeconds();
    switch (event.type) {
        case MouseEventType::leftMouseDown: {
            bool admitted = false;
            {
                std::lock_guard guard(stateMutex_);
                admitted = clicks_.admitPress(event.clickState, event.location, now);
            }
            if (admitted) setButton(display, kLeftButton, true);
            break;
        }
        case MouseEventType::leftMouseUp: {
            bool admitted = false;
            {
                std::lock_guard guard(stateMutex_);
                admitted = clicks_.admitRelease(event.clickState);
            }
            if (admitted) setButton(display, kLeftButton, false);
            break;
        }
        case MouseEventType::rightMouseDown: setButton(display, kRightButton, true); break;
        case MouseEventType::rightMouseUp: setButton(display, kRightButton, false); break;
        case MouseEventType::mouseMoved:
        case MouseEventType::leftMouseDragged: break;
    }
    XFlush(display);
    return true;
}

bool X11EventSink::postScrollWheelEvent(const ScrollWheelEvent& event) {
    Display* display = connection();
    if (!display) return false;
    const double now = monotonicSeconds();
    const bool isZoom = event.flags && (*event.flags & event_flags::kControl);
    WheelAccumulator::Steps vertical;
    WheelAccumulator::Steps horizontal;
    {
        std::lock_guard guard(stateMutex_);
        vertical = (isZoom ? zoom_ : vertical_).add(event.wheel1, now);
        if (!isZoom && event.wheelCount >= 2) horizontal = horizontal_.add(event.wheel2, now);
    }
    if (vertical.notches == 0 && horizontal.notches == 0) return true;
    if (event.location) moveTo(display, *event.location);
    if (isZoom) setKey(display, KEY_LEFTCTRL, true);
    // Positive wheel values scroll towards the top (vertical) and the left (horizontal).
    clickWheel(display, vertical.notches > 0 ? kWheelUpButton : kWheelDownButton, std::abs(vertical.notches));
    clickWheel(display, horizontal.notches > 0 ? kWheelLeftButton : kWheelRightButton, std::abs(horizontal.notches));
    if (isZoom) setKey(display, KEY_LEFTCTRL, false);
    XFlush(display);
    return true;
}

bool X11EventSink::canCreateKeyEvent(std::uint16_t keyCode) {
    const int key = evdevKeyCode(keyCode);
    if (key == 0) return false;
    Display* display = connection();
    return display && XKeysymToKeycode(display, keySymForEvdev(key)) != 0;
}

DesktopSupport X11EventSink::desktopSupport() {
    DesktopSupport support;
    Display* display = connection();
    if (!display) return support;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type, &format,
                           &count, &after, &data) != Success ||
        !data) {
        return support;
    }
    const Atom current = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
    const Atom showing = XInternAtom(display, "_NET_SHOWING_DESKTOP", False);
    if (type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            if (atoms[i] == current) support.switchesDesktops = true;
            if (atoms[i] == showing) support.togglesShowingDesktop = true;
        }
    }
    XFree(data);
    return support;
}

void X11EventSink::switchDesktop(Display* display, int delta) {
    const Window root = DefaultRootWindow(display);
    const auto current = readCardinal(display, root, "_NET_CURRENT_DESKTOP");
    const auto count = readCardinal(display, root, "_NET_NUMBER_OF_DESKTOPS");
    if (!current || !count) return;
    const long target = *current + delta;
    if (target < 0 || target >= *count) return;  // the first and last desktops do not wrap around
    sendRootMessage(display, "_NET_CURRENT_DESKTOP", target);
}

void X11EventSink::toggleShowingDesktop(Display* display) {
    const auto showing = readCardinal(display, DefaultRootWindow(display), "_NET_SHOWING_DESKTOP");
    sendRootMessage(display, "_NET_SHOWING_DESKTOP", showing.value_or(0) ? 0 : 1);
}

void X11EventSink::apply(Display* display, const std::vector<NativeKeyAction>& actions) {
    for (const auto& action : actions) {
        switch (action.kind) {
            case NativeKeyAction::Kind::press: setKey(display, action.key, true); break;
            case NativeKeyAction::Kind::release: setKey(display, action.key, false); break;
            case NativeKeyAction::Kind::previousDesktop: switchDesktop(display, -1); break;
            case NativeKeyAction::Kind::nextDesktop: switchDesktop(display, +1); break;
            case NativeKeyAction::Kind::toggleShowDesktop: toggleShowingDesktop(display); break;
        }
    }
}

void X11EventSink::postKeyEvent(const KeyEvent& event) {
    Display* display = connection();
    if (!display) return;
    DesktopSupport support;
    if (event.type == KeyEventType::keyDown && isArrowKey(event.keyCode)) support = desktopSupport();
    std::vector<NativeKeyAction> actions;
    {
        std::lock_guard guard(stateMutex_);
        actions = shortcuts_.translate(event, support);
    }
    apply(display, actions);
    XFlush(display);
}

std::optional<Point> X11EventSink::cursorPosition() {
    Display* display = connection();
    if (!display) return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &mask)) {
        return std::nullopt;  // the pointer is on another screen
    }
    std::lock_guard guard(stateMutex_);
    return Point{rootX - origin_.x, rootY - origin_.y};
}

Rect X11EventSink::mainDisplayBounds() {
    const double now = monotonicSeconds();
    {
        std::lock_guard guard(stateMutex_);
        if (boundsReadAt_ && now - *boundsReadAt_ < kDisplayBoundsRefreshSeconds) return bounds_;
    }
    Display* display = connection();
    if (!display) return NullEventSink::kFallbackDisplayBounds;
    const Rect area = queryMainDisplayArea(display);
    std::lock_guard guard(stateMutex_);
    origin_ = {area.x, area.y};
    bounds_ = {0, 0, area.width, area.height};
    boundsReadAt_ = now;
    return bounds_;
}

Rect X11EventSink::queryMainDisplayArea(Display* display) {
    const Window root = DefaultRootWindow(display);
    Rect area{0, 0, static_cast<double>(DisplayWidth(display, DefaultScreen(display))),
              static_cast<double>(DisplayHeight(display, DefaultScreen(display)))};
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
            const RROutput primary = XRRGetOutputPrimary(display, root);
            RRCrtc crtc = 0;
            for (int i = 0; i < resources->noutput && !crtc; ++i) {
                if (primary && resources->outputs[i] != primary) continue;
                if (XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i])) {
                    if (info->connection == RR_Connected) crtc = info->crtc;
                    XRRFreeOutputInfo(info);
                }
            }
            for (int i = 0; i < resources->noutput && !crtc; ++i) {  // no usable primary: first active output
                if (XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i])) {
                    if (info->connection == RR_Connected) crtc = info->crtc;
                    XRRFreeOutputInfo(info);
                }
            }
            if (crtc) {
                if (XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, crtc)) {
                    if (info->width > 0 && info->height > 0) {
                        area = {static_cast<double>(info->x), static_cast<double>(info->y),
                                static_cast<double>(info->width), static_cast<double>(info->height)};
                    }
                    XRRFreeCrtcInfo(info);
                }
            }
            XRRFreeScreenResources(resources);
        }
    }
    return area;
}

void X11EventSink::synchronize() {
    std::lock_guard guard(connectionsMutex_);
    for (auto& [thread, display] : connections_) {
        if (display) XSync(display, False);
    }
}

void X11EventSink::releaseAll() {
    Display* display = connection();
    if (!display) return;
    std::vector<NativeKeyAction> keys;
    std::set<unsigned> buttons;
    std::set<int> stray;
    {
        std::lock_guard guard(stateMutex_);
        keys = shortcuts_.releaseAll();
        buttons = buttonsDown_;
    }
    apply(display, keys);
    {
        std::lock_guard guard(stateMutex_);
        stray = keysDown_;
    }
    for (int key : stray) setKey(display, key, false);
    for (unsigned button : buttons) setButton(display, button, false);
    XFlush(display);
}

}  // namespace vanto
