/*
 * Checks and queries the X11 session the application runs in. displayProblem tests, before Qt
 * starts, whether an X display would open; applicationDisplay takes the Display that Qt already
 * holds, and the other functions use a Display passed in by the caller without closing it.
 * hasCompositor and systemTrayWindow find their answers from the owner of a per-screen selection
 * atom, and clearInputShape uses the Shape extension to make a window ignore the pointer. The tray
 * colours come from two sources: the foreground from a property on the tray window, the background
 * from the most frequent pixel in a captured strip of that window.
 */
#include "Platform/X11Session.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace vanto::x11 {

// The platform named last wins: QT_QPA_PLATFORM is read first and each later `-platform` or
// `--platform` pair overwrites it. The bound `i + 1 < argc` ignores a trailing flag that has no
// value.
std::optional<std::string> displayProblem(int argc, char** argv) {
    std::string platform;
    if (const char* chosen = std::getenv("QT_QPA_PLATFORM")) platform = chosen;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform") platform = argv[i + 1];
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A Wayland session with no platform named needs no X display, so there is nothing to report.
    if (platform.empty() && wayland != nullptr && *wayland != '\0') return std::nullopt;
    // This is a prefix test, so "xcb" and any name starting with it count as X11. Any other named
    // platform returns none without touching DISPLAY.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0) return std::nullopt;

    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        return std::string("no display: DISPLAY is not set. Vanto needs a graphical X11 session "
                           "(or QT_QPA_PLATFORM naming another platform).");
    }
    // The connection only proves that the display opens; it is closed straight away, and Qt opens
    // its own later.
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        return "cannot open the X display \"" + std::string(name) +
               "\". Vanto needs a graphical X11 session (or QT_QPA_PLATFORM naming another platform).";
    }
    XCloseDisplay(display);
    return std::nullopt;
}

Display* applicationDisplay() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return nullptr;
    auto* native = application->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->display() : nullptr;
}

bool hasCompositor(Display* display) {
    if (!display) return false;
    // Screen 0 gives "_NET_WM_CM_S0". With False, the atom is created if it does not exist yet,
    // and an owner of 0 (None) means no compositing manager.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    return XGetSelectionOwner(display, selection) != 0;
}

void clearInputShape(Display* display, XID window) {
    if (!display || !window) return;
    int eventBase = 0;
    int errorBase = 0;
    // Without the Shape extension the window keeps its normal input region.
    if (!XShapeQueryExtension(display, &eventBase, &errorBase)) return;
    // A list of zero rectangles combined with ShapeSet replaces the input region with an empty
    // one.
    XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    // The request is sent now rather than left in Xlib's buffer until the next flush.
    XFlush(display);
}

namespace {

/// The window of the system tray of the default screen; 0 without one.
Window systemTrayWindow(Display* display) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False));
}

/// The 8 bits of a pixel value's channel under `mask`.
int channel(unsigned long pixel, unsigned long mask) {
    // A zero mask would make the shift loop run forever, so the channel reads as 0.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / maximum);
}

}  // namespace

std::optional<Rgb> systemTrayForeground(Display* display) {
    if (!display) return std::nullopt;
    const Window tray = systemTrayWindow(display);
    if (!tray) return std::nullopt;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Twelve cardinals of 16 bits each: foreground, error, warning and success, red green blue.
    if (XGetWindowProperty(display, tray, XInternAtom(display, "_NET_SYSTEM_TRAY_COLORS", False), 0, 12, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
        !data) {
        return std::nullopt;
    }
    std::optional<Rgb> foreground;
    // Xlib hands format-32 properties back as an array of long, even where long is 64 bits, hence
    // the cast below. At least three values are needed for the foreground's red, green and blue.
    if (type == XA_CARDINAL && format == 32 && count >= 3) {
        const auto* values = reinterpret_cast<const long*>(data);
        // Each 16-bit value is scaled to 8 bits: 65535/257 = 255 and 32896/257 = 128. Values
        // outside 0..65535 are clamped first.
        const auto eightBits = [](long value) { return static_cast<int>(std::clamp(value, 0L, 65535L) / 257); };
        foreground = Rgb{eightBits(values[0]), eightBits(values[1]), eightBits(values[2])};
    }
    // The property data is freed whether or not it had the expected type.
    XFree(data);
    return foreground;
}

std::optional<Rgb> systemTrayBackground(Display* display) {
    if (!display) return std::nullopt;
    const Window tray = systemTrayWindow(display);
    XWindowAttributes attributes{};
    // XGetImage needs a viewable window, and the visual is needed later to split pixels into
    // channels.
    if (!tray || !XGetWindowAttributes(display, tray, &attributes) || attributes.map_state != IsViewable ||
        attributes.width <= 0 || attributes.height <= 0 || !attributes.visual) {
        return std::nullopt;
    }
    // A strip of the window is plenty: the background shows between and around the icons.
    constexpr int kLargestSide = 256;
    // The capture is capped at 256 by 256 pixels, so at most 65536 pixels are counted.
    XImage* image = XGetImage(display, tray, 0, 0, std::min(attributes.width, kLargestSide),
                              std::min(attributes.height, kLargestSide), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    std::unordered_map<unsigned long, int> counts;
    unsigned long mostCommon = 0;
    int highest = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Because the comparison is strict, the first pixel value to reach a count keeps the
            // lead in a tie.
            if (const int count = ++counts[pixel]; count > highest) {
                highest = count;
                mostCommon = pixel;
            }
        }
    }
    XDestroyImage(image);
    // The channel masks come from the tray window's own visual, which may differ from the default
    // visual.
    const Visual& visual = *attributes.visual;
    return Rgb{channel(mostCommon, visual.red_mask), channel(mostCommon, visual.green_mask),
               channel(mostCommon, visual.blue_mask)};
}

}  // namespace vanto::x11
