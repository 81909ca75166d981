/*
 * Posts pointer, wheel and key input into an X server through XTest over one connection per sink,
 * and sends desktop requests to the window manager through root-window properties and client
 * messages. A process-wide error handler is installed when the first display is opened, so failed
 * requests on the sink's own connections are dropped while errors on other connections still reach
 * the handler that was there before. Public methods take the sink's lock, call the private helpers
 * (moveTo, setButton, clickWheel, setKey, apply) and end with XFlush. The helpers record which
 * buttons and keys are down so releaseAll can lift them. The main display's area is cached for
 * kDisplayBoundsRefreshSeconds and supplies the origin that moveTo adds and cursorPosition
 * subtracts.
 */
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

// Core X pointer button numbers. The wheel directions 4 to 7 are sent as a press followed by a
// release for each notch.
constexpr unsigned kLeftButton = 1;
constexpr unsigned kRightButton = 3;
constexpr unsigned kWheelUpButton = 4;
constexpr unsigned kWheelDownButton = 5;
constexpr unsigned kWheelLeftButton = 6;
constexpr unsigned kWheelRightButton = 7;

// Maps the few evdev key codes used by shortcut translation to X keysyms, and gives NoSymbol for
// any other code. Callers treat a resulting keycode of 0 as a key the server cannot type.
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
// The connections opened through openDisplay and not yet closed. It is guarded by gHandlerMutex
// because sinks may open, close and hit errors on different threads.
std::set<Display*> gOwnDisplays;
// The handler that was in place before ignoreOwnErrors. It is captured once and kept after every
// own display has closed.
XErrorHandler gPreviousHandler = nullptr;

// Returning 0 drops the error for our own connections. Errors on other displays go to the previous
// handler, or are ignored when there was none.
int ignoreOwnErrors(Display* display, XErrorEvent* error) {
    {
        std::lock_guard guard(gHandlerMutex);
        if (gOwnDisplays.contains(display)) return 0;
    }
    return gPreviousHandler ? gPreviousHandler(display, error) : 0;
}

Display* openDisplay(const std::string& name) {
    // An empty name passes null, so Xlib falls back to the DISPLAY environment variable.
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display) return nullptr;
    std::lock_guard guard(gHandlerMutex);
    // Installs ignoreOwnErrors only when no display is open yet and no predecessor has been
    // captured. The handler stays installed after the displays close.
    if (gOwnDisplays.empty() && !gPreviousHandler) gPreviousHandler = XSetErrorHandler(ignoreOwnErrors);
    gOwnDisplays.insert(display);
    return display;
}

void closeDisplay(Display* display) {
    {
        std::lock_guard guard(gHandlerMutex);
        // The lock is released before XCloseDisplay because an error reported while closing calls
        // ignoreOwnErrors, which takes the same non-recursive mutex.
        gOwnDisplays.erase(display);
    }
    XCloseDisplay(display);
}

// Reads one 32-bit CARDINAL from a window property, such as the current desktop index. It gives
// none when the request fails, the property is absent, or the property has another type, format or
// length.
std::optional<long> readCardinal(Display* display, Window window, const char* property) {
    Atom atom = XInternAtom(display, property, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Asks for at most one 32-bit item and leaves the property in place (delete is False).
    if (XGetWindowProperty(display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
            Success ||
        !data) {
        return std::nullopt;
    }
    std::optional<long> value;
    // Xlib returns format-32 data as an array of C long, so one long is read here even where long
    // is 64 bits wide.
    if (type == XA_CARDINAL && format == 32 && count == 1) value = reinterpret_cast<long*>(data)[0];
    XFree(data);
    return value;
}

// Sends an EWMH client message to the root window, where the window manager receives it through
// the substructure masks. data.l[0] carries the requested value and data.l[1] the timestamp
// CurrentTime.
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
    // XInitThreads must come before other Xlib calls, because the sink's connection is used from
    // whichever thread posts.
    XInitThreads();
    Display* display = openDisplay(displayName);
    if (!display) {
        if (error) *error = "cannot open X display \"" + displayName + "\"";
        // When no name was given, the generic message is replaced with one that names DISPLAY's
        // value or says it is unset. For example, DISPLAY=":1" gives cannot open X display ":1".
        if (error && displayName.empty()) {
            const char* variable = std::getenv("DISPLAY");
            *error = variable ? "cannot open X display \"" + std::string(variable) + "\"" : "no X display (DISPLAY unset)";
        }
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XTest is required because every post goes through XTestFake calls. The connection is closed
    // on this path because no sink will own it.
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        if (error) *error = "the X display has no XTest extension";
        closeDisplay(display);
        return nullptr;
    }
    auto sink = std::shared_ptr<X11EventSink>(new X11EventSink(display));
    // Reads the bounds once at creation, so origin_ is set before the first post uses it in
    // moveTo.
    sink->mainDisplayBounds();
    return sink;
}

X11EventSink::X11EventSink(Display* display) : display_(display) {}

X11EventSink::~X11EventSink() {
    std::lock_guard guard(mutex_);
    // Lifts every key and button this sink still holds before the connection goes away.
    releaseAllLocked();
    closeDisplay(display_);
}

// Global coordinates are relative to the main display, so its origin is added to get root-window
// coordinates, rounded to the nearest pixel. For example, a primary output at x=1920 maps global
// (100.4, 50) to root (2020, 50).
void X11EventSink::moveTo(ScreenPoint global) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), static_cast<int>(std::lround(global.x + origin_.x)),
                         static_cast<int>(std::lround(global.y + origin_.y)), CurrentTime);
}

void X11EventSink::setButton(unsigned button, bool down) {
    XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
    // Tracks pressed buttons for releaseAllLocked. A release is sent to the server even for a
    // button not recorded as down.
    if (down) buttonsDown_.insert(button);
    else buttonsDown_.erase(button);
}

void X11EventSink::clickWheel(unsigned button, int count) {
    // Each notch is a full press and release of a wheel button. A count of 0 or less sends
    // nothing.
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
    }
}

void X11EventSink::setKey(int evdevKey, bool down) {
    const KeyCode code = XKeysymToKeycode(display_, keySymForEvdev(evdevKey));
    // Keys with no keycode on this server are skipped and not recorded, so keysDown_ holds only
    // keys actually pressed.
    if (code == 0) return;
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    if (down) keysDown_.insert(evdevKey);
    else keysDown_.erase(evdevKey);
}

void X11EventSink::warpCursor(ScreenPoint location) {
    std::lock_guard guard(mutex_);
    moveTo(location);
    XFlush(display_);
}

bool X11EventSink::postMouseEvent(const MouseEvent& event) {
    std::lock_guard guard(mutex_);
    // The pointer moves first, so any button event that follows lands at this event's own
    // location.
    moveTo(event.location);
    switch (event.type) {
        case MouseEventType::leftMouseDown:
            // For the left button, clicks_ decides from the click state, location and time whether
            // the press or release is sent. Right-button events are always sent.
            if (clicks_.admitPress(event.clickState, event.location, monotonicSeconds())) setButton(kLeftButton, true);
            break;
        case MouseEventType::leftMouseUp:
            if (clicks_.admitRelease(event.clickState)) setButton(kLeftButton, false);
            break;
        case MouseEventType::rightMouseDown: setButton(kRightButton, true); break;
        case MouseEventType::rightMouseUp: setButton(kRightButton, false); break;
        case MouseEventType::mouseMoved:
        // Moves and drags need nothing beyond the moveTo above.
        case MouseEventType::leftMouseDragged: break;
    }
    XFlush(display_);
    return true;
}

bool X11EventSink::postScrollWheelEvent(const ScrollWheelEvent& event) {
    std::lock_guard guard(mutex_);
    const double now = monotonicSeconds();
    // Control in the flags turns the vertical wheel into zoom. Zoom steps accumulate in zoom_,
    // separate from plain scrolling, and horizontal motion is ignored while zooming.
    const bool isZoom = event.flags && (*event.flags & event_flags::kControl);
    const WheelAccumulator::Steps vertical = (isZoom ? zoom_ : vertical_).add(event.wheel1, now);
    WheelAccumulator::Steps horizontal;
    if (!isZoom && event.wheelCount >= 2) horizontal = horizontal_.add(event.wheel2, now);
    // Nothing is posted and the pointer is not moved until at least one whole notch is due on
    // either axis.
    if (vertical.notches == 0 && horizontal.notches == 0) return true;
    if (event.location) moveTo(*event.location);
    // Control is held around the wheel clicks so clients see Control+wheel. Because setKey records
    // it, releaseAll can still lift it.
    if (isZoom) setKey(KEY_LEFTCTRL, true);
    // Positive wheel values scroll towards the top (vertical) and the left (horizontal).
    clickWheel(vertical.notches > 0 ? kWheelUpButton : kWheelDownButton, std::abs(vertical.notches));
    // For example, horizontal notches of -2 click button 7 twice. Zero notches reach clickWheel
    // with count 0 and send nothing.
    clickWheel(horizontal.notches > 0 ? kWheelLeftButton : kWheelRightButton, std::abs(horizontal.notches));
    if (isZoom) setKey(KEY_LEFTCTRL, false);
    XFlush(display_);
    return true;
}

bool X11EventSink::canCreateKeyEvent(std::uint16_t keyCode) {
    // The platform key code is translated to evdev without the lock (0 means no mapping). Only the
    // server query that follows needs the connection.
    const int key = evdevKeyCode(keyCode);
    if (key == 0) return false;
    std::lock_guard guard(mutex_);
    return XKeysymToKeycode(display_, keySymForEvdev(key)) != 0;
}

DesktopSupport X11EventSink::desktopSupport() {
    std::lock_guard guard(mutex_);
    return queryDesktopSupport();
}

// Reads up to 4096 atoms of _NET_SUPPORTED from the root window and marks each desktop request
// whose atom is listed. Without the property, DesktopSupport stays at its defaults.
DesktopSupport X11EventSink::queryDesktopSupport() {
    DesktopSupport support;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom supported = XInternAtom(display_, "_NET_SUPPORTED", False);
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), supported, 0, 4096, False, XA_ATOM, &type, &format,
                           &count, &after, &data) != Success ||
        !data) {
        return support;
    }
    const Atom current = XInternAtom(display_, "_NET_CURRENT_DESKTOP", False);
    const Atom showing = XInternAtom(display_, "_NET_SHOWING_DESKTOP", False);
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

void X11EventSink::switchDesktop(int delta) {
    const Window root = DefaultRootWindow(display_);
    const auto current = readCardinal(display_, root, "_NET_CURRENT_DESKTOP");
    const auto count = readCardinal(display_, root, "_NET_NUMBER_OF_DESKTOPS");
    if (!current || !count) return;
    // For example, current 0 with delta -1 gives target -1, and nothing is sent.
    const long target = *current + delta;
    if (target < 0 || target >= *count) return;  // the first and last desktops do not wrap around
    sendRootMessage(display_, "_NET_CURRENT_DESKTOP", target);
}

void X11EventSink::toggleShowingDesktop() {
    const auto showing = readCardinal(display_, DefaultRootWindow(display_), "_NET_SHOWING_DESKTOP");
    // Requests the opposite of the current state. A missing property counts as not showing, so the
    // request turns showing on.
    sendRootMessage(display_, "_NET_SHOWING_DESKTOP", showing.value_or(0) ? 0 : 1);
}

// Runs the translator's actions in order. Presses and releases go through setKey; desktop actions
// become window-manager requests.
void X11EventSink::apply(const std::vector<NativeKeyAction>& actions) {
    for (const auto& action : actions) {
        switch (action.kind) {
            case NativeKeyAction::Kind::press: setKey(action.key, true); break;
            case NativeKeyAction::Kind::release: setKey(action.key, false); break;
            case NativeKeyAction::Kind::previousDesktop: switchDesktop(-1); break;
            case NativeKeyAction::Kind::nextDesktop: switchDesktop(+1); break;
            case NativeKeyAction::Kind::toggleShowDesktop: toggleShowingDesktop(); break;
        }
    }
}

void X11EventSink::postKeyEvent(const KeyEvent& event) {
    std::lock_guard guard(mutex_);
    DesktopSupport support;
    // The _NET_SUPPORTED round trip is made only for arrow key presses. Every other event passes a
    // default DesktopSupport to the translator.
    if (event.type == KeyEventType::keyDown && isArrowKey(event.keyCode)) support = queryDesktopSupport();
    apply(shortcuts_.translate(event, support));
    XFlush(display_);
}

std::optional<ScreenPoint> X11EventSink::cursorPosition() {
    std::lock_guard guard(mutex_);
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &mask)) {
        return std::nullopt;  // the pointer is on another screen
    }
    // Converts root coordinates back to main-display-relative ones, the inverse of moveTo.
    return ScreenPoint{rootX - origin_.x, rootY - origin_.y};
}

Rect X11EventSink::mainDisplayBounds() {
    const double now = monotonicSeconds();
    std::lock_guard guard(mutex_);
    // The first call always queries, because boundsReadAt_ starts empty. bounds_ always starts at
    // 0,0, and the display's root position lives in origin_.
    if (boundsReadAt_ && now - *boundsReadAt_ < kDisplayBoundsRefreshSeconds) return bounds_;
    const Rect area = queryMainDisplayArea();
    origin_ = {area.x, area.y};
    bounds_ = {0, 0, area.width, area.height};
    boundsReadAt_ = now;
    return bounds_;
}

Rect X11EventSink::queryMainDisplayArea() {
    Display* display = display_;
    const Window root = DefaultRootWindow(display);
    // Starts from the whole X screen. This area is kept when RandR is missing, no connected output
    // has a CRTC, or the CRTC reports a zero size.
    Rect area{0, 0, static_cast<double>(DisplayWidth(display, DefaultScreen(display))),
              static_cast<double>(DisplayHeight(display, DefaultScreen(display)))};
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
            // The screen area of an output, 0 when it is not connected.
            const auto connectedCrtc = [&](RROutput output) -> RRCrtc {
                XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
                if (!info) return 0;
                // A connected output without an active CRTC also gives 0, so it is passed over.
                const RRCrtc crtc = info->connection == RR_Connected ? info->crtc : 0;
                XRRFreeOutputInfo(info);
                return crtc;
            };
            const RROutput primary = XRRGetOutputPrimary(display, root);
            RRCrtc crtc = 0;
            // With a primary set, only that output is tried. When no primary is set (0), this loop
            // already tries every output in order.
            for (int i = 0; i < resources->noutput && !crtc; ++i) {
                if (primary && resources->outputs[i] != primary) continue;
                crtc = connectedCrtc(resources->outputs[i]);
            }
            for (int i = 0; i < resources->noutput && !crtc; ++i) {  // no usable primary: first active output
                crtc = connectedCrtc(resources->outputs[i]);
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
    std::lock_guard guard(mutex_);
    // XSync makes a round trip, so it returns only after the server has processed every earlier
    // request on this connection.
    XSync(display_, False);
}

void X11EventSink::releaseAll() {
    std::lock_guard guard(mutex_);
    releaseAllLocked();
}

void X11EventSink::releaseAllLocked() {
    // The translator's pending releases go first. The loops then walk copies, because setKey and
    // setButton erase from the sets being iterated.
    apply(shortcuts_.releaseAll());
    for (int key : std::set<int>(keysDown_)) setKey(key, false);
    for (unsigned button : std::set<unsigned>(buttonsDown_)) setButton(button, false);
    XFlush(display_);
}

}  // namespace vanto
