#pragma once

// Xlib last in any file that includes this: its macros (None, Bool, ...) clash with other headers.
#include <X11/Xlib.h>

namespace vanto::testing {

/// Maps a window of one colour that no window manager handles (override-redirect), at a given
/// place on the root window, and waits until the server has it.
inline Window createPlainWindow(Display* display, int x, int y, unsigned width, unsigned height,
                                unsigned long colour) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = colour;
    const Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}

}  // namespace vanto::testing
