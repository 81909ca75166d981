/*
 * Reports Alt+Escape pressed anywhere in the X session. install() opens a separate X connection,
 * checks XInput 2 and selects raw key press and release on the root window. The monitor then
 * watches that connection's socket from Qt's event loop. Each wake-up drains the queued events,
 * tracking which Alt keys are down and firing the handler on Escape while any is held. Keyboard
 * mapping changes reread the Alt and Escape keycodes.
 */
#include "Platform/GlobalHotkeyMonitor.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace vanto {

// Every failure returns null; a display opened before a failure is closed again.
std::unique_ptr<GlobalHotkeyMonitor> GlobalHotkeyMonitor::install(std::function<void()> handler, QObject* parent) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int opcode = 0;
    int event = 0;
    int error = 0;
    // Requests XInput 2.0; the server must accept it before raw events can be selected.
    int major = 2;
    int minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        return nullptr;
    }
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
    // XIAllMasterDevices takes raw events from every master keyboard.
    XIEventMask eventMask{XIAllMasterDevices, static_cast<int>(sizeof(mask)), mask};
    XISelectEvents(display, DefaultRootWindow(display), &eventMask, 1);
    // Flushes the selection to the server and waits, so it is in force before the monitor exists.
    XSync(display, False);
    return std::unique_ptr<GlobalHotkeyMonitor>(new GlobalHotkeyMonitor(display, opcode, std::move(handler), parent));
}

GlobalHotkeyMonitor::GlobalHotkeyMonitor(Display* display, int extensionOpcode, std::function<void()> handler,
                                         QObject* parent)
    : QObject(parent), display_(display), extensionOpcode_(extensionOpcode), handler_(std::move(handler)) {
    // Keycodes are read before the notifier is created, so the first event is already matched
    // against the current mapping.
    readModifierKeys();
    // The notifier fires when data arrives on the connection's socket.
    notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &GlobalHotkeyMonitor::processPendingEvents);
}

GlobalHotkeyMonitor::~GlobalHotkeyMonitor() {
    // The notifier is removed before its socket is closed with the display.
    delete notifier_;
    XCloseDisplay(display_);
}

void GlobalHotkeyMonitor::readModifierKeys() {
    escapeKeycode_ = XKeysymToKeycode(display_, XK_Escape);
    altKeycodes_.clear();
    // The keys that give the Alt modifier (Mod1) in the current keyboard mapping.
    if (XModifierKeymap* map = XGetModifierMapping(display_)) {
        // The modifier map holds max_keypermod slots per modifier; with 4 slots per modifier, Mod1
        // fills slots 12 to 15. A zero marks an unused slot.
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[Mod1MapIndex * map->max_keypermod + i];
            if (code != 0) altKeycodes_.insert(code);
        }
        XFreeModifiermap(map);
    }
    // Alt_L and Alt_R count too, even when they are not mapped to Mod1.
    for (KeySym symbol : {XK_Alt_L, XK_Alt_R}) {
        if (const KeyCode code = XKeysymToKeycode(display_, symbol)) altKeycodes_.insert(code);
    }
}

void GlobalHotkeyMonitor::processPendingEvents() {
    // One socket wake-up can bring several events, and Xlib may already hold some, so the queue is
    // drained completely.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MappingNotify) {
            // Updates Xlib's own keymap, then rereads which keycodes are Alt and Escape.
            XRefreshKeyboardMapping(&event.xmapping);
            readModifierKeys();
            continue;
        }
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != extensionOpcode_) continue;
        // Events whose data cannot be fetched are skipped.
        if (!XGetEventData(display_, cookie)) continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const int keycode = raw->detail;
        bool matched = false;
        if (cookie->evtype == XI_RawKeyPress) {
            // Presses of Alt keys are only recorded; Escape matches only while at least one
            // recorded Alt key is still down.
            if (altKeycodes_.count(keycode)) altKeysDown_.insert(keycode);
            else if (keycode == escapeKeycode_ && !altKeysDown_.empty()) matched = true;
        } else if (cookie->evtype == XI_RawKeyRelease) {
            // Erasing a keycode that is not held does nothing, so every release can be passed
            // through.
            altKeysDown_.erase(keycode);
        }
        XFreeEventData(display_, cookie);
        // The handler runs after the event data is freed.
        if (matched && handler_) handler_();
    }
}

}  // namespace vanto
