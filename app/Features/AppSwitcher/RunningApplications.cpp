/*
 * Lists the desktop's applications from the X11 window manager's EWMH properties and brings one of
 * them to the front. runningApplications reads the root window's client list and drops windows
 * that are neither normal nor dialog windows, that ask to skip the taskbar, or that belong to this
 * process. It groups the remaining windows by window class and process id, and takes each group's
 * icon from the first of its windows that has one. activate picks the group's topmost window from
 * the stacking list and sends the window manager an activation request. system() falls back to an
 * empty list when no X11 display is open.
 */
#include "Features/AppSwitcher/RunningApplications.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Platform/X11Session.h"

namespace vanto {

namespace {

/// Reads a window property of 32-bit items (returned by Xlib as longs).
std::vector<unsigned long> cardinalProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    // Requests up to 1 << 22 items from offset 0 without deleting the property. A failed call or
    // absent data yields an empty vector, so callers cannot tell a missing property from an empty
    // one.
    if (XGetWindowProperty(display, window, property, 0, 1 << 22, False, type, &actualType, &actualFormat, &count,
                           &remaining, &data) == Success &&
        data) {
        // Xlib returns format-32 items as C longs, so each item is one unsigned long; data in any
        // other format is ignored.
        if (actualFormat == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

// Prefers the class part of WM_CLASS and falls back to the instance part. An empty string counts
// as absent, so a hint holding two empty strings yields no name.
std::optional<QString> windowClass(Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return std::nullopt;
    std::optional<QString> name;
    if (hint.res_class && *hint.res_class) name = QString::fromLocal8Bit(hint.res_class);
    else if (hint.res_name && *hint.res_name) name = QString::fromLocal8Bit(hint.res_name);
    // Both strings belong to Xlib and are freed only after the QString copy has been made.
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return name;
}

/// The largest of the window's `_NET_WM_ICON` images (width, height, then ARGB pixels).
QImage windowIcon(Display* display, Window window, Atom iconAtom) {
    const std::vector<unsigned long> data = cardinalProperty(display, window, iconAtom, XA_CARDINAL);
    QImage best;
    std::size_t i = 0;
    // Walks the packed images, each stored as width, height, then width*height pixels. With a
    // 16x16 image followed by a 32x32 one, the first is read at i = 0 and the second at i = 258,
    // and the loop ends at i = 1284 keeping the 32x32 image.
    while (i + 2 <= data.size()) {
        const unsigned long width = data[i];
        const unsigned long height = data[i + 1];
        // A zero or over-1024 side, or an image running past the data, ends the walk and keeps
        // whatever was found so far.
        if (width == 0 || height == 0 || width > 1024 || height > 1024 || i + 2 + width * height > data.size()) break;
        // A null QImage has width 0, so the first valid image is always taken; a later one
        // replaces it only when strictly wider.
        if (static_cast<int>(width) > best.width()) {
            QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
            for (unsigned long y = 0; y < height; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
                // Each item carries one ARGB pixel in its low 32 bits, which matches the QRgb
                // layout.
                for (unsigned long x = 0; x < width; ++x) line[x] = static_cast<QRgb>(data[i + 2 + y * width + x]);
            }
            best = image;
        }
        i += 2 + width * height;
    }
    return best;
}

bool hasAtom(const std::vector<unsigned long>& atoms, Atom atom) {
    for (unsigned long value : atoms) {
        if (value == atom) return true;
    }
    return false;
}

class X11RunningApplications final : public RunningApplications {
public:
    explicit X11RunningApplications(Display* display) : display_(display) {}

    std::vector<RunningApplication> runningApplications() override {
        const Window root = DefaultRootWindow(display_);
        const Atom clientList = atom("_NET_CLIENT_LIST");
        const Atom windowType = atom("_NET_WM_WINDOW_TYPE");
        const Atom normalType = atom("_NET_WM_WINDOW_TYPE_NORMAL");
        const Atom dialogType = atom("_NET_WM_WINDOW_TYPE_DIALOG");
        const Atom state = atom("_NET_WM_STATE");
        const Atom skipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
        const Atom pidAtom = atom("_NET_WM_PID");
        const Atom iconAtom = atom("_NET_WM_ICON");
        // Compared with each window's _NET_WM_PID so that this application's own windows are left
        // out.
        const long ownProcess = static_cast<long>(::getpid());

        std::vector<RunningApplication> applications;
        // Maps (class name, pid) to the application's index in the result, so groups keep the
        // window manager's order of first appearance. A window without a class groups under an
        // empty name, and one without a pid groups under 0.
        std::map<std::pair<std::string, long>, std::size_t> indexByKey;
        for (unsigned long window : cardinalProperty(display_, root, clientList, XA_WINDOW)) {
            const std::vector<unsigned long> types = cardinalProperty(display_, window, windowType, XA_ATOM);
            // A window with no type property is kept; a window that has types is kept only if one
            // of them is normal or dialog.
            if (!types.empty() && !hasAtom(types, normalType) && !hasAtom(types, dialogType)) continue;
            if (hasAtom(cardinalProperty(display_, window, state, XA_ATOM), skipTaskbar)) continue;
            const std::vector<unsigned long> pids = cardinalProperty(display_, window, pidAtom, XA_CARDINAL);
            const long pid = pids.empty() ? 0 : static_cast<long>(pids.front());
            if (pid == ownProcess) continue;
            const std::optional<QString> name = windowClass(display_, window);
            const auto key = std::make_pair(name ? name->toStdString() : std::string(), pid);
            auto found = indexByKey.find(key);
            if (found == indexByKey.end()) {
                RunningApplication application;
                application.localizedName = name;
                application.processIdentifier = pid;
                indexByKey.emplace(key, applications.size());
                applications.push_back(std::move(application));
                // Looked up again so that found points at the entry just added.
                found = indexByKey.find(key);
            }
            RunningApplication& application = applications[found->second];
            application.windows.push_back(window);
            // Only the windows up to the first one carrying an icon are asked for it; a group
            // where no window has an icon keeps a null image.
            if (application.icon.isNull()) application.icon = windowIcon(display_, window, iconAtom);
        }
        return applications;
    }

    void activate(const RunningApplication& application) override {
        if (application.windows.empty()) return;
        // The most recently stacked of its windows, else its first one.
        Window target = application.windows.front();
        const std::vector<unsigned long> stacking =
            cardinalProperty(display_, DefaultRootWindow(display_), atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
        // The stacking list runs bottom to top, so the reverse walk stops at the highest of the
        // application's windows. If none of them is listed, the first window stays the target.
        for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
            if (std::find(application.windows.begin(), application.windows.end(), *it) != application.windows.end()) {
                target = *it;
                break;
            }
        }
        XEvent event;
        std::memset(&event, 0, sizeof(event));
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // a pager-like request: window managers honour it
        event.xclient.data.l[1] = CurrentTime;
        // EWMH requests go to the root window with these masks so that the window manager, which
        // redirects the root's substructure, receives them. XFlush sends the request at once
        // because no reply is awaited.
        XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display_);
    }

private:
    // Because only_if_exists is False, this creates the atom when the server does not yet know the
    // name.
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    Display* display_;
};

// Used when no X11 display is available: it lists nothing, and activating does nothing.
class NoRunningApplications final : public RunningApplications {
public:
    std::vector<RunningApplication> runningApplications() override { return {}; }
    void activate(const RunningApplication&) override {}
};

}  // namespace

std::shared_ptr<RunningApplications> RunningApplications::system() {
    if (Display* display = x11::applicationDisplay()) return std::make_shared<X11RunningApplications>(display);
    return std::make_shared<NoRunningApplications>();
}

}  // namespace vanto
