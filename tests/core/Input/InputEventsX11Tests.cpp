#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

#include "Input/CursorController.h"
#include "Input/MouseEventController.h"
#include "Input/Platform/X11EventSink.h"
#include "Input/ScrollController.h"
#include "Input/SystemActionController.h"
#include "Input/ZoomController.h"

// Xlib last: its macros (None, Bool, ...) clash with names in the headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vanto {
namespace {

// A full-screen window of a separate X client that records what arrives, with the X11 back end
// installed for every controller.
class X11InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of scripts/test";
        std::string error;
        sink_ = X11EventSink::connect(&error);
        ASSERT_TRUE(sink_) << error;
        scope_.emplace(sink_);
        client_ = XOpenDisplay(nullptr);
        ASSERT_TRUE(client_);
        const int screen = DefaultScreen(client_);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask |
                                PointerMotionMask | StructureNotifyMask;
        window_ = XCreateWindow(client_, RootWindow(client_, screen), 0, 0, DisplayWidth(client_, screen),
                                DisplayHeight(client_, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(client_, window_);
        waitFor([](const XEvent& e) { return e.type == MapNotify; });
        XSetInputFocus(client_, window_, RevertToParent, CurrentTime);
        XSync(client_, False);
        events_.clear();
    }

    void TearDown() override {
        MouseEventController::shared().waitUntilIdle();
        SystemActionController::shared().waitUntilIdle();
        MouseEventController::shared().safetyReleaseHeldButtons();
        if (sink_) sink_->releaseAll();
        scope_.reset();
        if (client_) {
            XDestroyWindow(client_, window_);
            XCloseDisplay(client_);
        }
    }

    // Collects events until one matches (or two seconds pass); returns whether one did.
    bool waitFor(const std::function<bool(const XEvent&)>& matches) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            if (sink_) sink_->synchronize();
            XSync(client_, False);
            while (XPending(client_)) {
                XEvent event;
                XNextEvent(client_, &event);
                events_.push_back(event);
                if (matches(event)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Collects everything that has arrived once the posted sequences are through: after the
    // server has handled all posted requests, one round trip brings their events in.
    void settle() {
        MouseEventController::shared().waitUntilIdle();
        SystemActionController::shared().waitUntilIdle();
        sink_->synchronize();
        XSync(client_, False);
        while (XPending(client_)) {
            XEvent event;
            XNextEvent(client_, &event);
            events_.push_back(event);
        }
    }

    std::vector<XEvent> ofType(int type) const {
        std::vector<XEvent> result;
        for (const auto& e : events_) {
            if (e.type == type) result.push_back(e);
        }
        return result;
    }

    ScreenPoint pointer() {
        Window root, child;
        int rootX, rootY, x, y;
        unsigned mask;
        XQueryPointer(client_, DefaultRootWindow(client_), &root, &child, &rootX, &rootY, &x, &y, &mask);
        return {double(rootX), double(rootY)};
    }

    std::optional<long> rootCardinal(const char* name) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(client_, DefaultRootWindow(client_), XInternAtom(client_, name, False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data);
        std::optional<long> value;
        if (data && count == 1) value = reinterpret_cast<long*>(data)[0];
        if (data) XFree(data);
        return value;
    }

    bool waitForCardinal(const char* name, long expected) {
        for (int i = 0; i < 400; ++i) {
            if (rootCardinal(name) == expected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::shared_ptr<X11EventSink> sink_;
    std::optional<ScopedInputEventSink> scope_;
    Display* client_ = nullptr;
    Window window_ = 0;
    std::vector<XEvent> events_;
};

TEST_F(X11InputTest, CursorMovesToThePostedPointAndIsReadBack) {
    const Rect frame = CursorController::shared().primaryDisplayFrame();
    EXPECT_EQ(frame, (Rect{0, 0, 1920, 1080}));
    for (ScreenPoint target : {ScreenPoint{123, 456}, ScreenPoint{1919, 0}, ScreenPoint{0, 1079}}) {
        CursorController::shared().moveCursor(target);
        sink_->synchronize();
        EXPECT_EQ(pointer(), target);
        EXPECT_EQ(CursorController::shared().currentQuartzCursorPosition(), target);
    }
}

TEST_F(X11InputTest, AClickThenADoubleClickArriveAsTwoPressesAtTheirPoint) {
    auto& mouse = MouseEventController::shared();
    mouse.leftClick(ScreenPoint{200, 150});
    mouse.doubleClick(ScreenPoint{200, 150});
    mouse.rightClick(ScreenPoint{640, 480});
    settle();
    std::vector<std::pair<unsigned, ScreenPoint>> presses;
    for (const auto& e : ofType(ButtonPress)) {
        presses.emplace_back(e.xbutton.button, ScreenPoint{double(e.xbutton.x), double(e.xbutton.y)});
    }
    const std::vector<std::pair<unsigned, ScreenPoint>> expected{{1, {200, 150}}, {1, {200, 150}}, {3, {640, 480}}};
    EXPECT_EQ(presses, expected);
    EXPECT_EQ(ofType(ButtonRelease).size(), 3u);
}

TEST_F(X11InputTest, DragHoldsTheButtonWhileMovingAndReleasesAtTheEnd) {
    auto& mouse = MouseEventController::shared();
    mouse.startDrag({100, 100});
    mouse.updateDrag({300, 250});
    mouse.endDrag({310, 260});
    settle();
    const auto presses = ofType(ButtonPress);
    const auto releases = ofType(ButtonRelease);
    ASSERT_EQ(presses.size(), 1u);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(presses[0].xbutton.x, 100);
    EXPECT_EQ(releases[0].xbutton.x, 310);
    EXPECT_EQ(releases[0].xbutton.y, 260);
    bool draggedWithButton = false;
    for (const auto& e : ofType(MotionNotify)) {
        draggedWithButton |= (e.xmotion.state & Button1Mask) && e.xmotion.x == 300 && e.xmotion.y == 250;
    }
    EXPECT_TRUE(draggedWithButton);
}

TEST_F(X11InputTest, ClicksFromTheClickQueueAndMovesFromAnotherThreadArriveInPostingOrder) {
    // A "camera" thread streams moves along rows of their own (move i goes to streamPoint(i)) while
    // the click queue clicks at points of a column of its own. For each click, the moves posted
    // before it was queued must arrive before its press, the moves posted after it finished
    // after its release, and its press and release must land on its own point.
    constexpr int kRowLength = 800;
    const auto streamPoint = [](int i) { return ScreenPoint{1000.0 + i % kRowLength, 600.0 + i / kRowLength}; };
    const auto streamIndex = [](int x, int y) -> std::optional<int> {
        if (x < 1000 || y < 600) return std::nullopt;
        return (y - 600) * kRowLength + (x - 1000);
    };
    const auto clickPoint = [](int j) { return ScreenPoint{200, 100.0 + 10 * j}; };
    constexpr int kClicks = 12;

    std::atomic<int> postedMoves{0};
    std::atomic<bool> streaming{true};
    std::thread camera([&] {
        for (int i = 0; streaming; ++i) {
            CursorController::shared().moveCursor(streamPoint(i));
            postedMoves = i + 1;
        }
    });
    std::vector<std::pair<int, int>> movesAround;  // moves posted before each click, and after it
    for (int j = 0; j < kClicks; ++j) {
        const int before = postedMoves;
        MouseEventController::shared().leftClick(clickPoint(j));
        MouseEventController::shared().waitUntilIdle();
        movesAround.emplace_back(before, postedMoves.load());
    }
    streaming = false;
    camera.join();
    settle();

    // What arrived, in order: stream moves by their index and clicks' presses and releases.
    std::vector<int> moveOrder;                                  // stream indices
    std::vector<std::size_t> moveAt;                             // their positions among the events
    std::vector<std::tuple<int, std::size_t, ScreenPoint>> buttons;    // type, position, where
    for (std::size_t k = 0; k < events_.size(); ++k) {
        const XEvent& e = events_[k];
        if (e.type == MotionNotify) {
            if (const auto i = streamIndex(e.xmotion.x, e.xmotion.y)) {
                moveOrder.push_back(*i);
                moveAt.push_back(k);
            }
        } else if (e.type == ButtonPress || e.type == ButtonRelease) {
            buttons.emplace_back(e.type, k, ScreenPoint{double(e.xbutton.x), double(e.xbutton.y)});
        }
    }
    EXPECT_TRUE(std::is_sorted(moveOrder.begin(), moveOrder.end())) << "moves of one thread arrive in their order";
    ASSERT_EQ(buttons.size(), std::size_t(2 * kClicks));
    for (int j = 0; j < kClicks; ++j) {
        SCOPED_TRACE("click " + std::to_string(j));
        const auto& [pressType, press, pressPoint] = buttons[2 * j];
        const auto& [releaseType, release, releasePoint] = buttons[2 * j + 1];
        EXPECT_EQ(pressType, ButtonPress);
        EXPECT_EQ(releaseType, ButtonRelease);
        EXPECT_EQ(pressPoint, clickPoint(j));
        EXPECT_EQ(releasePoint, clickPoint(j));
        const auto [before, after] = movesAround[j];
        std::optional<int> overtookPress;
        std::optional<int> overtookRelease;
        for (std::size_t m = 0; m < moveOrder.size(); ++m) {
            if (moveOrder[m] < before && moveAt[m] > press && !overtookPress) overtookPress = moveOrder[m];
            if (moveOrder[m] > after && moveAt[m] < release && !overtookRelease) overtookRelease = moveOrder[m];
        }
        EXPECT_EQ(overtookPress, std::nullopt) << "a move posted before the click arrived after its press";
        EXPECT_EQ(overtookRelease, std::nullopt) << "a move posted after the click arrived before its release";
    }
}

TEST_F(X11InputTest, TheSinkKeepsOneConnectionWhateverThreadPosts) {
    const auto openDescriptors = [] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
        return count;
    };
    sink_->mainDisplayBounds();
    const std::size_t before = openDescriptors();
    for (int t = 0; t < 8; ++t) {
        std::thread([&, t] {
            CursorController::shared().moveCursor({100.0 + t, 100});
            sink_->cursorPosition();
        }).join();
    }
    sink_->synchronize();
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(pointer(), (ScreenPoint{107, 100}));

    std::string error;
    auto second = X11EventSink::connect(&error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(openDescriptors(), before + 1);
    second.reset();  // its connection closes with it
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(X11InputTest, ScrollBecomesWheelStepsAndZoomHoldsControl) {
    CursorController::shared().moveCursor({500, 500});
    ScrollController::shared().scroll(-0.05, 0, false, 1.0);  // 60 pixels down: one notch
    ZoomController::shared().zoom(0.1, ScreenPoint{700, 300}, 1.0);  // 80 units: two notches up
    settle();
    std::vector<std::tuple<unsigned, bool, int>> wheel;
    for (const auto& e : ofType(ButtonPress)) {
        wheel.emplace_back(e.xbutton.button, (e.xbutton.state & ControlMask) != 0, e.xbutton.x);
    }
    const std::vector<std::tuple<unsigned, bool, int>> expected{{5, false, 500}, {4, true, 700}, {4, true, 700}};
    EXPECT_EQ(wheel, expected);
}

TEST_F(X11InputTest, ShortcutKeysArriveLiterallyOrTranslated) {
    auto& actions = SystemActionController::shared();
    actions.postControlShortcut(SystemActionController::kVK_Tab, KeyComboVariant::hidModifierSequence);
    actions.postControlShortcut(SystemActionController::kVK_UpArrow, KeyComboVariant::hidModifierSequence);
    settle();
    std::vector<std::pair<int, KeySym>> keys;
    for (const auto& e : events_) {
        if (e.type != KeyPress && e.type != KeyRelease) continue;
        keys.emplace_back(e.type, XkbKeycodeToKeysym(client_, e.xkey.keycode, 0, 0));
    }
    const std::vector<std::pair<int, KeySym>> expected{
        {KeyPress, XK_Control_L}, {KeyPress, XK_Tab}, {KeyRelease, XK_Tab}, {KeyRelease, XK_Control_L},
        {KeyPress, XK_Super_L},   {KeyRelease, XK_Super_L},  // Control+Up: a tap of Super alone
    };
    EXPECT_EQ(keys, expected);
}

TEST_F(X11InputTest, SwipeShortcutsSwitchDesktopsThroughTheWindowManager) {
    const DesktopSupport support = sink_->desktopSupport();
    if (!support.switchesDesktops || !support.togglesShowingDesktop || rootCardinal("_NET_NUMBER_OF_DESKTOPS") < 2) {
        GTEST_SKIP() << "needs a window manager with two desktops or more";
    }
    auto& actions = SystemActionController::shared();
    ASSERT_EQ(rootCardinal("_NET_CURRENT_DESKTOP"), 0);
    actions.perform(GestureAction::previousSpace);  // the first desktop does not wrap around
    actions.perform(GestureAction::nextSpace);
    actions.waitUntilIdle();
    EXPECT_TRUE(waitForCardinal("_NET_CURRENT_DESKTOP", 1));
    actions.perform(GestureAction::previousSpace);
    actions.waitUntilIdle();
    EXPECT_TRUE(waitForCardinal("_NET_CURRENT_DESKTOP", 0));

    const long showing = rootCardinal("_NET_SHOWING_DESKTOP").value_or(0);
    actions.perform(GestureAction::showDesktop);
    actions.waitUntilIdle();
    EXPECT_TRUE(waitForCardinal("_NET_SHOWING_DESKTOP", showing ? 0 : 1));
    actions.perform(GestureAction::showDesktop);
    actions.waitUntilIdle();
    EXPECT_TRUE(waitForCardinal("_NET_SHOWING_DESKTOP", showing));
    settle();
    EXPECT_TRUE(ofType(KeyPress).empty());  // Control never reached the applications
}

}  // namespace
}  // namespace vanto
