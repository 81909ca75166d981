#pragma once

// Xlib's own types, without pulling its macros (None, Bool, Status...) into every file.
typedef struct _XDisplay Display;
typedef unsigned long XID;

#include <optional>
#include <string>

namespace vanto::x11 {

/// A colour as 8-bit red, green and blue.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// Why the application's windows could not be shown, asked before the application object is
/// made (Qt ends the process when it cannot open the display): none when the platform that Qt
/// will use (`-platform` argument, else QT_QPA_PLATFORM) is not X11, when no platform is named
/// and a Wayland session is there, or when the X display in DISPLAY opens.
std::optional<std::string> displayProblem(int argc, char** argv);

/// The X display the application's windows live on; null when Qt runs on another platform
/// (Wayland, offscreen).
Display* applicationDisplay();
/// True when the application runs on X11.
inline bool isAvailable() { return applicationDisplay() != nullptr; }
/// True when a compositing manager owns the screen (translucent windows then show through).
bool hasCompositor(Display* display);
/// Gives the window an empty input shape: pointer events pass to the windows below it.
void clearInputShape(Display* display, XID window);

/// The colour in which the system tray of the default screen asks its icons to be drawn (the
/// foreground of `_NET_SYSTEM_TRAY_COLORS`, which panels set to their text colour); none
/// without a tray or when the tray does not say.
std::optional<Rgb> systemTrayForeground(Display* display);
/// The colour that most of the system tray's window shows: the panel's background behind the
/// icons. None without a tray, or when its window is not on screen.
std::optional<Rgb> systemTrayBackground(Display* display);

}  // namespace vanto::x11
