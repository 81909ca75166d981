#pragma once

// Xlib's own types, without pulling its macros (None, Bool, Status...) into every file.
typedef struct _XDisplay Display;
typedef unsigned long XID;

namespace vanto::x11 {

/// The X display the application's windows live on; null when Qt runs on another platform
/// (Wayland, offscreen).
Display* applicationDisplay();
/// True when the application runs on X11.
inline bool isAvailable() { return applicationDisplay() != nullptr; }
/// True when a compositing manager owns the screen (translucent windows then show through).
bool hasCompositor(Display* display);
/// Gives the window an empty input shape: pointer events pass to the windows below it.
void clearInputShape(Display* display, XID window);

}  // namespace vanto::x11
