/*
 * Checks that system actions become timed keyboard sequences on the recording sink. The helpers
 * pull key events and their timestamps out of the record and compute where the last sequence ends;
 * tests compare both against expected timelines. The tests cover each shortcut's timeline, the
 * other combo variants, skipped uncreatable keys, actions that post nothing, the synchronous
 * app-switcher callback, serialised concurrent shortcuts, and how a swipe picks its action from
 * the bindings. Every test opens its own RecordingInput and calls settle before reading the
 * record.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Configuration/GestureBinding.h"
#include "Input/SystemActionController.h"
#include "support/RecordingInput.h"

namespace vanto {
namespace {

using testing::RecordingInput;
using enum KeyEventType;
namespace flags = event_flags;

struct TimedKey {
    KeyEvent event;
    double timeMs;
};

// Keeps only the KeyEvent entries, each paired with the time the record gave it; pauses and other
// entries are dropped.
std::vector<TimedKey> timedKeys(const RecordingEventSink& sink) {
    std::vector<TimedKey> keys;
    for (const auto& entry : sink.record()) {
        if (const auto* key = entry.as<KeyEvent>()) keys.push_back({*key, entry.timeMs});
    }
    return keys;
}

// The end is the last entry's time plus, when that entry is a pause, its length converted from
// seconds to milliseconds. An empty record ends at 0.
double sequenceEndMs(const RecordingEventSink& sink) {
    const auto record = sink.record();
    if (record.empty()) return 0;
    const auto& last = record.back();
    return last.timeMs + (last.as<RecordedPause>() ? last.as<RecordedPause>()->seconds * 1000 : 0);
}

// The size check is fatal, so the loop never indexes past the actual events. Times are doubles and
// are compared within 1e-9.
void expectKeys(const RecordingEventSink& sink, const std::vector<TimedKey>& expected) {
    const auto actual = timedKeys(sink);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].event, expected[i].event) << "event " << i;
        EXPECT_NEAR(actual[i].timeMs, expected[i].timeMs, 1e-9) << "event " << i;
    }
}

TEST(SystemActionController, ShortcutsFollowTheirTimelines) {
    struct Case {
        GestureAction action;
        std::vector<TimedKey> keys;
        double endMs;
    };
    const std::uint64_t controlFn = flags::kControl | flags::kSecondaryFn;
    const std::uint64_t commandShift = flags::kCommand | flags::kShift;
    // In the single-modifier shortcuts the steps are 12 ms apart, except for the 30 ms the key
    // stays down, and a trailing 12 ms pause ends the sequence at 66. previousApplication adds a
    // Shift press and release, which pushes the later steps back and the end to 90.
    const Case cases[] = {
        {GestureAction::nextSpace,
         {{{flagsChanged, 59, flags::kControl}, 0},
          {{keyDown, 124, controlFn}, 12},
          {{keyUp, 124, controlFn}, 42},
          {{flagsChanged, 59, 0}, 54}},
         66},
        {GestureAction::previousSpace, {{{flagsChanged, 59, flags::kControl}, 0}, {{keyDown, 123, controlFn}, 12},
                                        {{keyUp, 123, controlFn}, 42}, {{flagsChanged, 59, 0}, 54}}, 66},
        {GestureAction::missionControl, {{{flagsChanged, 59, flags::kControl}, 0}, {{keyDown, 126, controlFn}, 12},
                                         {{keyUp, 126, controlFn}, 42}, {{flagsChanged, 59, 0}, 54}}, 66},
        {GestureAction::showDesktop, {{{flagsChanged, 59, flags::kControl}, 0}, {{keyDown, 125, controlFn}, 12},
                                      {{keyUp, 125, controlFn}, 42}, {{flagsChanged, 59, 0}, 54}}, 66},
        {GestureAction::nextApplication,
         {{{flagsChanged, 55, flags::kCommand}, 0},
          {{keyDown, 48, flags::kCommand}, 12},
          {{keyUp, 48, flags::kCommand}, 42},
          {{flagsChanged, 55, 0}, 54}},
         66},
        {GestureAction::previousApplication,
         {{{flagsChanged, 55, flags::kCommand}, 0},
          {{flagsChanged, 56, commandShift}, 12},
          {{keyDown, 48, commandShift}, 24},
          {{keyUp, 48, commandShift}, 54},
          {{flagsChanged, 56, flags::kCommand}, 66},
          {{flagsChanged, 55, 0}, 78}},
         90},
    };
    for (const auto& c : cases) {
        RecordingInput input;
        SystemActionController::shared().perform(c.action);
        RecordingInput::settle();
        expectKeys(*input, c.keys);
        EXPECT_NEAR(sequenceEndMs(*input), c.endMs, 1e-9);
        // Each sequence must leave no modifier held, and counts as one diagnostic event however
        // many keys it posts.
        EXPECT_EQ(input->heldModifierFlags(), 0u);
        EXPECT_EQ(DiagnosticsLogger::shared().eventCount(), 1);
    }
}

TEST(SystemActionController, VariantsPostTheirOwnForms) {
    auto& actions = SystemActionController::shared();
    EXPECT_EQ(actions.shortcutVariant(), KeyComboVariant::hidModifierSequence);
    const auto session = EventSourceState::combinedSession;
    struct Case {
        KeyComboVariant variant;
        std::vector<TimedKey> keys;
    };
    // The pair variants post only a key down and a key up, 30 ms apart, with no modifier events.
    // The legacy form posts each of them twice at the same time: once to the session tap and once
    // to the HID tap.
    const Case cases[] = {
        {KeyComboVariant::hidArrowOnly, {{{keyDown, 126, flags::kControl}, 0}, {{keyUp, 126, flags::kControl}, 30}}},
        {KeyComboVariant::hidArrowWithFn,
         {{{keyDown, 126, 0x840000}, 0}, {{keyUp, 126, 0x840000}, 30}}},
        {KeyComboVariant::legacyDoublePost,
         {{{keyDown, 126, flags::kControl, EventTap::session, session}, 0},
          {{keyDown, 126, flags::kControl, EventTap::hid, session}, 0},
          {{keyUp, 126, flags::kControl, EventTap::session, session}, 30},
          {{keyUp, 126, flags::kControl, EventTap::hid, session}, 30}}},
    };
    for (const auto& c : cases) {
        RecordingInput input;
        actions.postControlShortcut(126, c.variant);
        RecordingInput::settle();
        expectKeys(*input, c.keys);
        EXPECT_EQ(DiagnosticsLogger::shared().eventCount(), 1);
    }
    EXPECT_EQ(keyComboVariantFromString("legacyDoublePost"), KeyComboVariant::legacyDoublePost);
    // Parsing is case-sensitive, so a name that differs only in its first letter is not
    // recognised.
    EXPECT_EQ(keyComboVariantFromString("LegacyDoublePost"), std::nullopt);
}

TEST(SystemActionController, UncreatableKeysAreSkippedAndTheSequenceStillCounts) {
    RecordingInput input;
    input->setUncreatableKeyCodes({124});
    SystemActionController::shared().postControlShortcut(124, KeyComboVariant::hidArrowOnly);
    SystemActionController::shared().perform(GestureAction::nextSpace);
    RecordingInput::settle();
    // The pair variant posts nothing; the modifier sequence still presses and releases Control.
    expectKeys(*input, {{{flagsChanged, 59, flags::kControl}, 0}, {{flagsChanged, 59, 0}, 24}});
    // Both calls count even though the first posted nothing.
    EXPECT_EQ(DiagnosticsLogger::shared().eventCount(), 2);
}

TEST(SystemActionController, NonKeyboardActionsPostNothing) {
    RecordingInput input;
    // toggleAppSwitcher belongs to this set too: it posts no keys and is not counted.
    for (GestureAction action : {GestureAction::moveCursor, GestureAction::leftClick, GestureAction::doubleClick,
                                 GestureAction::rightClick, GestureAction::startOrUpdateDrag, GestureAction::scroll,
                                 GestureAction::zoom, GestureAction::toggleTrackingPause, GestureAction::none,
                                 GestureAction::toggleAppSwitcher}) {
        SystemActionController::shared().perform(action);
    }
    RecordingInput::settle();
    EXPECT_TRUE(input->record().empty());
    EXPECT_EQ(DiagnosticsLogger::shared().eventCount(), 0);
}

TEST(SystemActionController, ToggleAppSwitcherRunsTheCallbackBeforeReturning) {
    RecordingInput input;
    auto& actions = SystemActionController::shared();
    // The callback checks that it runs on the calling thread. calls being 1 right after perform
    // shows that it ran before perform returned.
    const auto caller = std::this_thread::get_id();
    int calls = 0;
    actions.setOnToggleAppSwitcher([&] {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++calls;
    });
    actions.perform(GestureAction::toggleAppSwitcher);
    EXPECT_EQ(calls, 1);
    // The callback is cleared because the controller is shared and the lambda captures locals that
    // end with this test.
    actions.setOnToggleAppSwitcher(nullptr);
}

TEST(SystemActionController, ShortcutsNeverOverlap) {
    RecordingInput input;
    auto& actions = SystemActionController::shared();
    // The two threads race, so whether nextSpace or previousApplication comes first is open. The
    // checks below hold for either order.
    std::thread other([&] { actions.perform(GestureAction::previousApplication); });
    actions.perform(GestureAction::nextSpace);
    other.join();
    actions.perform(GestureAction::showDesktop);
    RecordingInput::settle();
    // One queue posts them all, each sequence after the previous one has ended: the clock of
    // the queue runs on, and every sequence returns the modifiers to none before the next.
    const auto keys = timedKeys(*input);
    // 14 is the 4 + 6 + 4 key events of the three sequences.
    ASSERT_EQ(keys.size(), 14u);
    std::uint64_t held = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(keys[i].timeMs, keys[i - 1].timeMs);
        }
        if (keys[i].event.type == flagsChanged) {
            // Whenever no modifier is held, the next modifier change must be a press, so no
            // sequence begins inside another.
            if (held == 0) {
                EXPECT_NE(keys[i].event.flags, 0u) << "a sequence starts by pressing";
            }
            held = keys[i].event.flags;
        }
    }
    EXPECT_EQ(held, 0u);
    // 66 + 90 + 66: each sequence starts where the previous one ended, trailing pause included.
    EXPECT_NEAR(sequenceEndMs(*input), 66 + 90 + 66, 1e-9);
}

GestureBinding binding(GestureType type, GestureAction action, bool enabled = true) {
    GestureBinding result;
    result.gestureType = type;
    result.action = action;
    result.isEnabled = enabled;
    return result;
}

TEST(SystemActionController, SwipeActionTakesTheFirstBindingOfTheSwipesType) {
    using enum GestureType;
    // Only the first binding of a gesture type is consulted, even when it is disabled or bound to
    // none. That is why the second three-finger-up binding is never reached.
    const std::vector<GestureBinding> bindings{
        binding(threeFingerSwipeUp, GestureAction::nextApplication, false),
        binding(threeFingerSwipeUp, GestureAction::showDesktop),  // never consulted
        binding(threeFingerSwipeDown, GestureAction::none),
        binding(threeFingerSwipeLeft, GestureAction::previousSpace),
        binding(fourFingerSwipeLeft, GestureAction::toggleAppSwitcher),
        binding(threeFingerSwipeRight, GestureAction::nextSpace),
        binding(fourFingerSwipeRight, GestureAction::previousApplication),
    };
    struct Case {
        SwipeDirection direction;
        int fingers;
        std::optional<GestureAction> expected;
    };
    // Left and right use the four-finger types from four fingers upward and the three-finger types
    // below that, so 5 fingers map like 4 and 2 like 3.
    const Case cases[] = {
        {SwipeDirection::up, 3, std::nullopt},  // first binding switched off
        {SwipeDirection::up, 4, std::nullopt},  // up and down always use the three-finger types
        {SwipeDirection::down, 3, std::nullopt},  // "No Action"
        {SwipeDirection::left, 3, GestureAction::previousSpace},
        {SwipeDirection::left, 4, GestureAction::toggleAppSwitcher},
        {SwipeDirection::left, 5, GestureAction::toggleAppSwitcher},
        {SwipeDirection::right, 2, GestureAction::nextSpace},
        {SwipeDirection::right, 4, GestureAction::previousApplication},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemActionController::swipeAction(c.direction, c.fingers, bindings), c.expected)
            << toString(c.direction) << " " << c.fingers;
    }
    // An empty binding list gives no action.
    EXPECT_EQ(SystemActionController::swipeAction(SwipeDirection::left, 3, {}), std::nullopt);
}

}  // namespace
}  // namespace vanto
