#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <fstream>

#include "Input/Platform/NativeInputTranslation.h"
#include "Input/Platform/UInputEventSink.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

using Kind = NativeKeyAction::Kind;
using enum KeyEventType;
namespace flags = event_flags;

constexpr std::uint64_t kControlFn = flags::kControl | flags::kSecondaryFn;

NativeKeyAction press(int key) { return {Kind::press, key}; }
NativeKeyAction release(int key) { return {Kind::release, key}; }

std::vector<NativeKeyAction> translateAll(ShortcutTranslator& translator, const std::vector<KeyEvent>& events,
                                          DesktopSupport support) {
    std::vector<NativeKeyAction> out;
    for (const auto& event : events) {
        for (const auto& action : translator.translate(event, support)) out.push_back(action);
    }
    return out;
}

std::vector<KeyEvent> controlArrow(std::uint16_t arrow) {
    return {{flagsChanged, 59, flags::kControl}, {keyDown, arrow, kControlFn}, {keyUp, arrow, kControlFn},
            {flagsChanged, 59, 0}};
}

TEST(ShortcutTranslator, ControlArrowsBecomeDesktopRequestsOrTheSuperKey) {
    const DesktopSupport full{true, true};
    const DesktopSupport none{};
    struct Case {
        std::uint16_t arrow;
        DesktopSupport support;
        std::vector<NativeKeyAction> expected;
    };
    const Case cases[] = {
        {123, full, {{Kind::previousDesktop, 0}}},
        {124, full, {{Kind::nextDesktop, 0}}},
        {125, full, {{Kind::toggleShowDesktop, 0}}},
        {126, full, {press(KEY_LEFTMETA), release(KEY_LEFTMETA)}},
        {126, none, {press(KEY_LEFTMETA), release(KEY_LEFTMETA)}},
        // Without the window manager's help the shortcut is pressed as it is.
        {124, none, {press(KEY_LEFTCTRL), press(KEY_RIGHT), release(KEY_RIGHT), release(KEY_LEFTCTRL)}},
        {125, DesktopSupport{true, false},
         {press(KEY_LEFTCTRL), press(KEY_DOWN), release(KEY_DOWN), release(KEY_LEFTCTRL)}},
    };
    for (const auto& c : cases) {
        ShortcutTranslator translator;
        EXPECT_EQ(translateAll(translator, controlArrow(c.arrow), c.support), c.expected) << c.arrow;
        EXPECT_TRUE(translator.releaseAll().empty());
    }
}

TEST(ShortcutTranslator, CommandTabBecomesAltTabInTheSameOrder) {
    ShortcutTranslator translator;
    const std::uint64_t commandShift = flags::kCommand | flags::kShift;
    const std::vector<KeyEvent> events{{flagsChanged, 55, flags::kCommand}, {flagsChanged, 56, commandShift},
                                       {keyDown, 48, commandShift},         {keyUp, 48, commandShift},
                                       {flagsChanged, 56, flags::kCommand}, {flagsChanged, 55, 0}};
    const std::vector<NativeKeyAction> expected{press(KEY_LEFTALT),    press(KEY_LEFTSHIFT), press(KEY_TAB),
                                                release(KEY_TAB),      release(KEY_LEFTSHIFT),
                                                release(KEY_LEFTALT)};
    EXPECT_EQ(translateAll(translator, events, {}), expected);
}

TEST(ShortcutTranslator, FlagOnlyModifiersWrapTheKeyAndSessionDuplicatesAreDropped) {
    ShortcutTranslator translator;
    const std::vector<KeyEvent> events{
        {keyDown, 48, flags::kControl, EventTap::session},
        {keyDown, 48, flags::kControl},
        {keyUp, 48, flags::kControl, EventTap::session},
        {keyUp, 48, flags::kControl},
    };
    EXPECT_EQ(translateAll(translator, events, {true, true}),
              (std::vector<NativeKeyAction>{press(KEY_LEFTCTRL), press(KEY_TAB), release(KEY_TAB),
                                            release(KEY_LEFTCTRL)}));
}

TEST(ShortcutTranslator, ReleaseAllLiftsWhatAnInterruptedSequenceLeftDown) {
    ShortcutTranslator translator;
    translateAll(translator, {{flagsChanged, 55, flags::kCommand}, {keyDown, 48, flags::kCommand}}, {});
    EXPECT_EQ(translator.releaseAll(), (std::vector<NativeKeyAction>{release(KEY_TAB), release(KEY_LEFTALT)}));
    EXPECT_TRUE(translator.releaseAll().empty());
    EXPECT_EQ(evdevKeyCode(0), 0);  // a key with no counterpart cannot be created
}

TEST(WheelAccumulator, CarriesTheRemainderAndDropsItOnReversalOrPause) {
    WheelAccumulator wheel;
    using Steps = WheelAccumulator::Steps;
    EXPECT_EQ(wheel.add(12, 0.0), (Steps{0, 36}));
    EXPECT_EQ(wheel.add(12, 0.03), (Steps{0, 36}));
    EXPECT_EQ(wheel.add(20, 0.06), (Steps{1, 60}));   // 44 pixels: one notch, 4 pixels left over
    EXPECT_EQ(wheel.add(36, 0.09), (Steps{1, 108}));  // the leftover completes the next notch
    EXPECT_EQ(wheel.add(-12, 0.12), (Steps{0, -36}));  // reversal starts from nothing
    EXPECT_EQ(wheel.add(-30, 0.15), (Steps{-1, -90}));
    EXPECT_EQ(wheel.add(-39, 0.16), (Steps{-1, -117}));  // -6 left over + -117
    EXPECT_EQ(wheel.add(-39, 1.0), (Steps{0, -117}));  // after a pause the leftover is gone
    EXPECT_EQ(wheel.add(0.2, 1.01), (Steps{0, 0}));  // fractions of a unit wait for more
    EXPECT_EQ(wheel.add(800, 1.02), (Steps{20, 2400}));
}

TEST(ClickRunFilter, AClickFollowedByADoubleClickMakesTwoPressesNotThree) {
    struct Press {
        std::int64_t clickState;
        ScreenPoint at;
        double time;
        bool admitted;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
    };
    const Case cases[] = {
        {"double click alone", {{1, {5, 5}, 1.0, true}, {2, {5, 5}, 1.06, true}}},
        {"click, then double click",
         {{1, {5, 5}, 1.0, true}, {1, {5, 5}, 1.3, true}, {2, {5, 5}, 1.36, false}}},
        {"click, long pause, double click",
         {{1, {5, 5}, 1.0, true}, {1, {5, 5}, 1.5, true}, {2, {5, 5}, 1.56, true}}},
        {"click, then double click elsewhere",
         {{1, {5, 5}, 1.0, true}, {1, {50, 5}, 1.3, true}, {2, {50, 5}, 1.36, true}}},
        {"single clicks are never held back", {{1, {5, 5}, 1.0, true}, {1, {5, 5}, 1.1, true}, {1, {5, 5}, 1.2, true}}},
    };
    for (const auto& c : cases) {
        ClickRunFilter filter;
        for (const auto& p : c.presses) {
            EXPECT_EQ(filter.admitPress(p.clickState, p.at, p.time), p.admitted) << c.name;
            EXPECT_EQ(filter.admitRelease(p.clickState), p.admitted) << c.name;
        }
    }
    // A held-back press never swallows a release of another kind (a drag's end).
    ClickRunFilter filter;
    filter.admitPress(1, {5, 5}, 1.0);
    filter.admitPress(1, {5, 5}, 1.1);
    EXPECT_FALSE(filter.admitPress(2, {5, 5}, 1.15));
    EXPECT_TRUE(filter.admitRelease(1));
    EXPECT_FALSE(filter.admitRelease(2));
}

EvdevEvent syncPointer() { return {EvdevEvent::Device::pointer, EV_SYN, SYN_REPORT, 0}; }
EvdevEvent pointer(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    return {EvdevEvent::Device::pointer, type, code, value};
}
EvdevEvent keyboard(std::uint16_t code, std::int32_t value) {
    return {EvdevEvent::Device::keyboard, EV_KEY, code, value};
}
EvdevEvent syncKeyboard() { return {EvdevEvent::Device::keyboard, EV_SYN, SYN_REPORT, 0}; }

TEST(UInputTranslator, PointerEventsBecomeAbsoluteMotionAndButtons) {
    UInputTranslator translator({0, 0, 1920, 1080});
    EXPECT_EQ(translator.warp({100.4, 2000}),
              (std::vector<EvdevEvent>{pointer(EV_ABS, ABS_X, 100), pointer(EV_ABS, ABS_Y, 1079), syncPointer()}));
    const auto down = translator.mouse({MouseEventType::rightMouseDown, {-5, 10}, MouseButton::right, 1}, 1.0);
    EXPECT_EQ(down, (std::vector<EvdevEvent>{pointer(EV_ABS, ABS_X, 0), pointer(EV_ABS, ABS_Y, 10), syncPointer(),
                                             pointer(EV_KEY, BTN_RIGHT, 1), syncPointer()}));
    // A click and then a double click: the second pair of the double click is held back.
    int presses = 0;
    auto count = [&](const std::vector<EvdevEvent>& events) {
        for (const auto& e : events) presses += (e.type == EV_KEY && e.code == BTN_LEFT && e.value == 1);
    };
    const ScreenPoint at{50, 50};
    count(translator.mouse({MouseEventType::leftMouseDown, at, MouseButton::left, 1}, 2.0));
    count(translator.mouse({MouseEventType::leftMouseUp, at, MouseButton::left, 1}, 2.025));
    for (auto [state, time] : {std::pair{1, 2.3}, {1, 2.32}, {2, 2.36}, {2, 2.38}}) {
        const auto type = (time == 2.3 || time == 2.36) ? MouseEventType::leftMouseDown : MouseEventType::leftMouseUp;
        count(translator.mouse({type, at, MouseButton::left, state}, time));
    }
    EXPECT_EQ(presses, 2);
    // Everything still down is released.
    const auto released = translator.releaseAll();
    EXPECT_EQ(released, (std::vector<EvdevEvent>{pointer(EV_KEY, BTN_RIGHT, 0), syncPointer()}));
}

TEST(UInputTranslator, ScrollAndZoomBecomeHighResolutionWheels) {
    UInputTranslator translator({0, 0, 1920, 1080});
    ScrollWheelEvent scroll;
    scroll.wheelCount = 2;
    scroll.wheel1 = 48;   // towards the top: positive wheel
    scroll.wheel2 = 20;   // towards the left: negative horizontal wheel
    EXPECT_EQ(translator.scroll(scroll, 1.0),
              (std::vector<EvdevEvent>{pointer(EV_REL, REL_WHEEL_HI_RES, 144), pointer(EV_REL, REL_WHEEL, 1),
                                       pointer(EV_REL, REL_HWHEEL_HI_RES, -60), syncPointer()}));
    ScrollWheelEvent zoom;
    zoom.wheel1 = -8;
    zoom.location = ScreenPoint{300, 200};
    zoom.flags = flags::kControl;
    EXPECT_EQ(translator.scroll(zoom, 1.0),
              (std::vector<EvdevEvent>{pointer(EV_ABS, ABS_X, 300), pointer(EV_ABS, ABS_Y, 200), syncPointer(),
                                       keyboard(KEY_LEFTCTRL, 1), syncKeyboard(),
                                       pointer(EV_REL, REL_WHEEL_HI_RES, -24), syncPointer(),
                                       keyboard(KEY_LEFTCTRL, 0), syncKeyboard()}));
    // Shortcuts have no window-manager channel here: Control+Right is pressed as it is.
    std::vector<EvdevEvent> keys;
    for (const auto& event : controlArrow(124)) {
        for (const auto& e : translator.key(event)) keys.push_back(e);
    }
    EXPECT_EQ(keys, (std::vector<EvdevEvent>{keyboard(KEY_LEFTCTRL, 1), syncKeyboard(), keyboard(KEY_RIGHT, 1),
                                             syncKeyboard(), keyboard(KEY_RIGHT, 0), syncKeyboard(),
                                             keyboard(KEY_LEFTCTRL, 0), syncKeyboard()}));
}

TEST(UInputEventSink, ADeviceThatCannotBeOpenedGivesAClearError) {
    testing::TemporaryDirectory folder;
    const std::string path = (folder / "uinput").string();
    std::string error;
    EXPECT_EQ(UInputEventSink::open(path, &error), nullptr);
    EXPECT_NE(error.find("cannot open " + path), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_NE(error.find("XTest"), std::string::npos) << error;
}

TEST(UInputEventSink, DisplaySizeComesFromTheFirstConnectedConnector) {
    testing::TemporaryDirectory folder;
    auto connector = [&](const std::string& name, const std::string& status, const std::string& modes) {
        std::filesystem::create_directories(folder / name);
        std::ofstream(folder / name / "status") << status << "\n";
        std::ofstream(folder / name / "modes") << modes;
    };
    EXPECT_EQ(drmDisplayBounds(folder.path().string()), std::nullopt);
    connector("card0-DP-1", "disconnected", "");
    connector("card0-HDMI-A-1", "connected", "2560x1440\n1920x1080\n");
    connector("card0-eDP-1", "connected", "");
    EXPECT_EQ(drmDisplayBounds(folder.path().string()), (Rect{0, 0, 2560, 1440}));
}

TEST(InputBackend, WithoutDisplayOrDeviceNothingIsPostedAndTheReportSaysWhy) {
    testing::TemporaryDirectory folder;
    for (const char* wayland : {static_cast<const char*>(nullptr), "wayland-0"}) {
        testing::ScopedEnvironment display("DISPLAY", nullptr);
        testing::ScopedEnvironment waylandDisplay("WAYLAND_DISPLAY", wayland);
        std::string report;
        const auto sink = openSystemInputEventSink(report, (folder / "uinput").string());
        EXPECT_EQ(sink->name(), "none");
        EXPECT_NE(report.find("DISPLAY unset"), std::string::npos) << report;
        EXPECT_NE(report.find("cannot open " + (folder / "uinput").string()), std::string::npos) << report;
    }
}

}  // namespace
}  // namespace vanto
