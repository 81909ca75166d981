/*
 * Exercises the shell's X11 pieces against a live X server with a window manager: the emergency
 * Alt+Escape hotkey, the application switcher's list and activation, the pointer panel's placement
 * and click-through input shape, and the tint of the tray glyph. OtherApplication opens a second
 * Xlib connection, so the test's windows and its XTest input come from outside the Qt process.
 * waitFor pumps Qt's events while it polls, so the shell, which runs on Qt's loop, keeps working
 * while the test waits on the server. The fixture pairs gtest with ShellFixture, so each test gets
 * a state object whose preferences live in a temporary folder. Each test destroys its windows and
 * syncs before it ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include "App/AppDelegate.h"
#include "Features/AppSwitcher/RunningApplications.h"
#include "Features/Pointer/PointerOverlayController.h"
#include "MenuBar/MenuBarController.h"
#include "app/ShellTestSupport.h"

#include "app/X11TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

namespace vanto {
namespace {

/// Runs Qt's events until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 3000) {
    // The deadline is fixed once on the steady clock. `done` is checked before the deadline, so a
    // condition that already holds returns true even when the timeout is zero.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Handles Qt's events for at most 10 ms per turn, then sleeps 5 ms, so the loop does not
        // spin while the X server works.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/// A connection of the test's own that plays another application: its windows and its input.
class OtherApplication {
public:
    // XOpenDisplay(nullptr) reads DISPLAY and gives null when no server answers; SetUp checks for
    // that before any other member is used.
    OtherApplication() : display_(XOpenDisplay(nullptr)) {}
    ~OtherApplication() {
        if (display_) XCloseDisplay(display_);
    }
    Display* display() const { return display_; }

    // Sets WM_CLASS (name and class both `className`), _NET_WM_PID and position hints, then waits
    // for MapNotify. StructureNotifyMask is always added to the caller's mask because MapNotify
    // needs it.
    Window createWindow(const char* className, long pid, int x, int y, int width, int height, long eventMask) {
        const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, 0,
                                                  WhitePixel(display_, DefaultScreen(display_)));
        XClassHint hint{const_cast<char*>(className), const_cast<char*>(className)};
        XSetClassHint(display_, window, &hint);
        // Xlib passes format-32 property data as an array of longs, even on 64-bit systems, so the
        // pid is widened to unsigned long.
        const unsigned long pidValue = static_cast<unsigned long>(pid);
        XChangeProperty(display_, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pidValue), 1);
        XSizeHints size{};
        // USPosition | PPosition ask the window manager to keep the given place. The pointer test
        // depends on its window sitting at 380,180.
        size.flags = USPosition | PPosition;
        size.x = x;
        size.y = y;
        XSetWMNormalHints(display_, window, &size);
        XSelectInput(display_, window, eventMask | StructureNotifyMask);
        XMapRaised(display_, window);
        XSync(display_, False);
        // Waits until the window is mapped, so callers can focus it or send it input at once.
        waitForEvent(window, MapNotify);
        return window;
    }

    /// Waits for an event of that type on the window; fills `out` when given.
    bool waitForEvent(Window window, int type, XEvent* out = nullptr, int timeoutMs = 3000) {
        return waitFor(
            [&] {
                XEvent event;
                // Each call of the predicate removes at most one event, the first of that type for
                // that window. Events of other types stay queued.
                while (XCheckTypedWindowEvent(display_, window, type, &event)) {
                    if (out) *out = event;
                    return true;
                }
                return false;
            },
            timeoutMs);
    }

    void focus(Window window) {
        // Focus is set from this connection, then polled until the server reports it, because the
        // window manager may act on it first.
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
        waitFor([&] {
            Window focused = 0;
            int revert = 0;
            XGetInputFocus(display_, &focused, &revert);
            return focused == window;
        });
    }

    void key(KeySym symbol, bool down) {
        // XTest injects the key as if it came from the keyboard, so it passes through the server's
        // grabs, including the hotkey's. The keycode comes from the server's current keymap.
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), down ? True : False, CurrentTime);
        XSync(display_, False);
    }

    /// Presses the keys in order, then releases them in reverse order.
    void chord(std::initializer_list<KeySym> symbols) {
        for (KeySym symbol : symbols) key(symbol, true);
        // Keys are released in reverse order, so modifiers stay down until the last key is up. For
        // example, {Alt, Escape} gives Alt down, Escape down, Escape up, Alt up.
        for (auto it = std::rbegin(symbols); it != std::rend(symbols); ++it) key(*it, false);
    }

    Window activeWindow() {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        Window active = 0;
        // Reads one 32-bit item of _NET_ACTIVE_WINDOW from the root window. It gives 0 when the
        // property is missing, has the wrong type or returns no data.
        if (XGetWindowProperty(display_, DefaultRootWindow(display_), atom("_NET_ACTIVE_WINDOW"), 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &remaining, &data) == Success &&
            data) {
            if (count == 1) active = *reinterpret_cast<Window*>(data);
            XFree(data);
        }
        return active;
    }

    // With only_if_exists False, the server creates the atom when it does not know the name yet.
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

private:
    Display* display_;
};

// Protected inheritance gives the tests appState() and savedSettings() from the shell fixture.
class ShellX11Tests : public ::testing::Test, protected testing::ShellFixture {
protected:
    // A failed ASSERT in SetUp skips the test body, so no test runs without a server.
    void SetUp() override { ASSERT_NE(other_.display(), nullptr) << "needs the X server of scripts/test"; }
    OtherApplication other_;
};

TEST_F(ShellX11Tests, AltEscapeInAnotherWindowTogglesThePauseAndStillReachesThatWindow) {
    AppDelegate delegate(&appState());
    ASSERT_TRUE(delegate.installEmergencyHotkey());
    // KeyPressMask lets the editor's queue record the key presses that reach it past the hotkey.
    const Window editor = other_.createWindow("VantoTestEditor", 1, 100, 100, 300, 200, KeyPressMask);
    other_.focus(editor);
    ASSERT_FALSE(appState().settings().isPaused);

    // The chord is typed while another application's window has focus, so only a global grab can
    // see it.
    other_.chord({XK_Alt_L, XK_Escape});
    ASSERT_TRUE(waitFor([&] { return appState().settings().isPaused; }));
    // The toggle is written to the preferences as well as to the state object.
    EXPECT_TRUE(savedSettings().isPaused);

    // openbox itself binds plain Alt+Escape (it lowers the window), so the key reaching the
    // window is checked with Shift held too, which the window manager leaves alone. Extra
    // modifiers still match.
    other_.focus(editor);
    XEvent press;
    // Drains leftover key presses with short 50 ms waits, so the check below sees only the next
    // chord's events.
    while (other_.waitForEvent(editor, KeyPress, &press, 50)) {
    }
    other_.chord({XK_Shift_L, XK_Alt_L, XK_Escape});
    ASSERT_TRUE(waitFor([&] { return !appState().settings().isPaused; }));
    bool escapeReached = false;
    // Shift and Alt arrive as key presses first. The loop reads presses until one carries Escape's
    // keycode.
    while (!escapeReached && other_.waitForEvent(editor, KeyPress, &press, 1000)) {
        escapeReached = press.xkey.keycode == XKeysymToKeycode(other_.display(), XK_Escape);
    }
    EXPECT_TRUE(escapeReached);
    // `press` now holds the Escape event, and its state has Mod1 (Alt) set, so the modified key
    // reached the window as typed.
    EXPECT_NE(press.xkey.state & Mod1Mask, 0u);

    // Escape alone and Alt with another key do nothing.
    other_.chord({XK_Escape});
    other_.chord({XK_Alt_L, XK_a});
    other_.chord({XK_Control_L, XK_Alt_L, XK_Escape});  // a last toggle marks the end of what was sent
    ASSERT_TRUE(waitFor([&] { return appState().settings().isPaused; }));
    // One more pass over the events would surface a stray toggle queued behind the last one.
    QCoreApplication::processEvents();
    EXPECT_TRUE(appState().settings().isPaused);
    XDestroyWindow(other_.display(), editor);
    XSync(other_.display(), False);
}

TEST_F(ShellX11Tests, SwitcherListsTheDesktopsApplicationsAndActivatesTheChosenOne) {
    // Beta's two windows share a class and a pid, so they are expected to group into one
    // application with two windows.
    const Window alpha = other_.createWindow("VantoTestAlpha", 4242, 50, 50, 200, 150, 0);
    const Window beta = other_.createWindow("VantoTestBeta", 4343, 300, 50, 200, 150, 0);
    const Window betaSecond = other_.createWindow("VantoTestBeta", 4343, 300, 300, 200, 150, 0);
    QWidget ownWindow;  // this application's own windows never appear
    ownWindow.setWindowTitle("own");
    ownWindow.show();

    auto source = RunningApplications::system();
    std::vector<RunningApplication> apps;
    // Returns a pointer into `apps`. That pointer is only good until `apps` is next reassigned.
    auto find = [&](const char* name) -> const RunningApplication* {
        for (const auto& app : apps) {
            if (app.localizedName && *app.localizedName == name) return &app;
        }
        return nullptr;
    };
    // Polled, because the window manager publishes its client list some time after the windows
    // map.
    ASSERT_TRUE(waitFor([&] {
        apps = source->runningApplications();
        return find("VantoTestAlpha") && find("VantoTestBeta") && find("VantoTestBeta")->windows.size() == 2;
    }));
    // Not one listed application has this process's pid, so ownWindow is left out.
    for (const auto& app : apps) EXPECT_NE(app.processIdentifier, static_cast<long>(::getpid()));
    // Pointer differences give list positions; alpha was created first.
    EXPECT_LT(find("VantoTestAlpha") - apps.data(), find("VantoTestBeta") - apps.data());  // the window manager's order

    source->activate(*find("VantoTestAlpha"));
    ASSERT_TRUE(waitFor([&] { return other_.activeWindow() == alpha; }));
    source->activate(*find("VantoTestBeta"));
    // Activating the application may raise either of beta's windows.
    EXPECT_TRUE(waitFor([&] {
        const Window active = other_.activeWindow();
        return active == beta || active == betaSecond;
    }));
    for (Window window : {alpha, beta, betaSecond}) XDestroyWindow(other_.display(), window);
    XSync(other_.display(), False);
}

TEST_F(ShellX11Tests, PointerPanelFollowsTheCursorAndLetsClicksThrough) {
    // The window at 380,180, 240 × 240, lies under the panel and under both cursor points,
    // (500,300) and (510,310).
    const Window below = other_.createWindow("VantoTestBelow", 5, 380, 180, 240, 240, ButtonPressMask);
    PointerOverlayController controller;
    controller.update({500, 300}, gesture::Pointing{}, PointerSettings{}, true);
    QWidget& panel = *controller.panel();
    ASSERT_TRUE(waitFor([&] { return panel.isVisible() && panel.windowHandle() && panel.windowHandle()->isExposed(); }));
    Display* display = other_.display();
    const Window panelWindow = static_cast<Window>(panel.winId());
    // The panel's top left is expected at 420,220, which is 80 px up and to the left of the cursor
    // at 500,300. It is polled because the move reaches the server only after Qt flushes.
    ASSERT_TRUE(waitFor([&] {
        Window child = 0;
        int x = 0;
        int y = 0;
        XTranslateCoordinates(display, panelWindow, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return x == 420 && y == 220;
    }));
    int count = -1;
    int ordering = 0;
    // A count of 0 rectangles in the ShapeInput region means the panel takes no input, so clicks
    // fall through to what lies below.
    XRectangle* rectangles = XShapeGetRectangles(display, panelWindow, ShapeInput, &count, &ordering);
    if (rectangles) XFree(rectangles);
    EXPECT_EQ(count, 0);  // an empty input shape

    controller.update({510, 310}, gesture::Pointing{}, PointerSettings{}, true);
    // The second update keeps the same 80 px offset: 510,310 gives 430,230, read from Qt at once.
    EXPECT_EQ(panel.pos(), QPoint(430, 230));
    // Screen -1 means the current screen. The pointer moves onto the panel before clicking.
    XTestFakeMotionEvent(display, -1, 510, 310, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    XEvent press;
    // The press reaches the window below the panel, at the root coordinates that were clicked.
    ASSERT_TRUE(other_.waitForEvent(below, ButtonPress, &press));
    EXPECT_EQ(press.xbutton.x_root, 510);
    EXPECT_EQ(press.xbutton.y_root, 310);
    controller.hide();
    XDestroyWindow(display, below);
    XSync(display, False);
}

TEST_F(ShellX11Tests, TheTrayGlyphIsDrawnForTheTraysPanel) {
    // A system tray of the test's own: a dark strip owning the tray selection of the screen.
    Display* display = other_.display();
    // A dark 400 × 40 strip at 0,1040, colour 0x303030.
    const Window tray = testing::createPlainWindow(display, 0, 1040, 400, 40, 0x303030);
    // Owning _NET_SYSTEM_TRAY_S0 makes this window the tray of screen 0 under the system tray
    // protocol.
    XSetSelectionOwner(display, other_.atom("_NET_SYSTEM_TRAY_S0"), tray, CurrentTime);
    XSync(display, False);

    MenuBarController controller;
    controller.setupStatusItem(appState(), {}, {});
    EXPECT_EQ(controller.iconTint(), TrayIconTint::lightGlyph()) << "a light glyph on the dark tray";

    // A tray that names the colour of its icons.
    const long colours[12] = {0xF5F5, 0x7979, 0x0000, 0xFFFF, 0, 0, 0xFFFF, 0x8080, 0, 0, 0xFFFF, 0};
    // Twelve format-32 cardinals make four colours, each given as red, green and blue in 16 bits.
    XChangeProperty(display, tray, other_.atom("_NET_SYSTEM_TRAY_COLORS"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(colours), 12);
    XSync(display, False);
    // The tint is reread only on refreshIcon, so each change of the tray is followed by a call.
    controller.refreshIcon();
    // The first colour, 0xF5F5, 0x7979, 0x0000, gives 0xF5, 0x79, 0x00, the top byte of each
    // channel.
    EXPECT_EQ(controller.iconTint(), QColor(0xF5, 0x79, 0x00));

    // A light tray that names nothing.
    XDeleteProperty(display, tray, other_.atom("_NET_SYSTEM_TRAY_COLORS"));
    // XClearWindow repaints the strip in its new light background, which flips the glyph to dark.
    XSetWindowBackground(display, tray, 0xF6F5F4);
    XClearWindow(display, tray);
    XSync(display, False);
    controller.refreshIcon();
    EXPECT_EQ(controller.iconTint(), TrayIconTint::darkGlyph());

    XDestroyWindow(display, tray);
    XSync(display, False);
}

}  // namespace
}  // namespace vanto
