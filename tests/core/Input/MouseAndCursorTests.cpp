#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Input/CursorController.h"
#include "Input/InputShutdown.h"
#include "Input/MouseEventController.h"
#include "Input/SystemActionController.h"
#include "support/RecordingInput.h"
#include "Utilities/DiagnosticsLogger.h"

namespace vanto {
namespace {

using testing::RecordingInput;

struct Expected {
    MouseEventType type;
    MouseButton button;
    std::int64_t clickState;
    double timeMs;
};

// Every mouse event of the record, with its time on its sequence's clock.
void expectTimeline(const RecordingEventSink& sink, ScreenPoint at, const std::vector<Expected>& expected) {
    std::vector<std::pair<MouseEvent, double>> events;
    for (const auto& entry : sink.record()) {
        if (const auto* mouse = entry.as<MouseEvent>()) events.emplace_back(*mouse, entry.timeMs);
    }
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].first, (MouseEvent{expected[i].type, at, expected[i].button, expected[i].clickState}))
            << "event " << i;
        EXPECT_NEAR(events[i].second, expected[i].timeMs, 1e-9) << "event " << i;
    }
}

int eventCount() { return DiagnosticsLogger::shared().eventCount(); }

TEST(CursorController, MoveWarpsThenPostsAMouseMovedEventAndCountsIt) {
    RecordingInput input;
    CursorController::shared().moveCursor({300, 200});
    const auto record = input->record();
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(*record[0].as<RecordedWarp>(), (RecordedWarp{{300, 200}}));
    EXPECT_EQ(*record[1].as<MouseEvent>(), (MouseEvent{MouseEventType::mouseMoved, {300, 200}, MouseButton::left, 0}));
    EXPECT_EQ(eventCount(), 1);
    EXPECT_EQ(CursorController::shared().lastDispatchedPoint(), (ScreenPoint{300, 200}));

    input->setEventCreationFails(true);  // a move whose event cannot be created is not counted
    CursorController::shared().moveCursor({10, 10});
    EXPECT_EQ(eventCount(), 1);
}

TEST(CursorController, UnreadableCursorIsTheLastPostedPositionOrTheDisplayCentre) {
    RecordingInput input;
    input->setDisplayBounds({0, 0, 1920, 1080});
    input->setCursorPosition(std::nullopt);
    EXPECT_EQ(CursorController::shared().currentQuartzCursorPosition(), (ScreenPoint{960, 540}));
    CursorController::shared().moveCursor({5, 7});
    EXPECT_EQ(CursorController::shared().currentQuartzCursorPosition(), (ScreenPoint{5, 7}));
    MouseEventController::shared().startDrag({50, 60});
    EXPECT_EQ(CursorController::shared().currentQuartzCursorPosition(), (ScreenPoint{50, 60}));
    input->setCursorPosition(ScreenPoint{1, 2});
    EXPECT_EQ(CursorController::shared().currentQuartzCursorPosition(), (ScreenPoint{1, 2}));
    EXPECT_EQ(CursorController::shared().primaryDisplayFrame(), (Rect{0, 0, 1920, 1080}));
}

TEST(MouseEventController, ClickSequencesFollowTheirTimelines) {
    using enum MouseEventType;
    const ScreenPoint at{400, 300};
    struct Case {
        void (MouseEventController::*click)(std::optional<ScreenPoint>);
        std::vector<Expected> timeline;
    };
    const Case cases[] = {
        {&MouseEventController::leftClick,
         {{leftMouseDown, MouseButton::left, 1, 0}, {leftMouseUp, MouseButton::left, 1, 25}}},
        {&MouseEventController::rightClick,
         {{rightMouseDown, MouseButton::right, 1, 0}, {rightMouseUp, MouseButton::right, 1, 25}}},
        {&MouseEventController::doubleClick,
         {{leftMouseDown, MouseButton::left, 1, 0},
          {leftMouseUp, MouseButton::left, 1, 20},
          {leftMouseDown, MouseButton::left, 2, 60},
          {leftMouseUp, MouseButton::left, 2, 80}}},
    };
    for (const auto& c : cases) {
        RecordingInput input;
        (MouseEventController::shared().*c.click)(at);
        RecordingInput::settle();
        EXPECT_EQ(input->record().front().as<RecordedWarp>()->location, at);  // each sequence starts with a warp
        expectTimeline(*input, at, c.timeline);
        EXPECT_EQ(eventCount(), 1);  // a whole sequence counts once
        EXPECT_FALSE(MouseEventController::shared().isRightButtonHeld());
        EXPECT_FALSE(input->isButtonDown(MouseButton::left) || input->isButtonDown(MouseButton::right));
    }
}

TEST(MouseEventController, ClickWithoutPointUsesTheCursorAtTheTimeOfTheCall) {
    RecordingInput input;
    input->setCursorPosition(ScreenPoint{11, 22});
    MouseEventController::shared().leftClick();
    input->setCursorPosition(ScreenPoint{500, 500});
    RecordingInput::settle();
    for (const auto& event : input->mouseEvents()) EXPECT_EQ(event.location, (ScreenPoint{11, 22}));
}

TEST(MouseEventController, FailedEventsAreSkippedButTheSequenceCounts) {
    RecordingInput input;
    input->setEventCreationFails(true);
    MouseEventController::shared().doubleClick(ScreenPoint{1, 1});
    RecordingInput::settle();
    EXPECT_TRUE(input->mouseEvents().empty());
    EXPECT_EQ(eventCount(), 1);
}

TEST(MouseEventController, DragPressesMovesAndReleasesTheLeftButton) {
    using enum MouseEventType;
    RecordingInput input;
    auto& mouse = MouseEventController::shared();
    mouse.startDrag({10, 10});
    EXPECT_TRUE(mouse.isLeftButtonHeld());
    mouse.updateDrag({20, 30});
    mouse.endDrag({40, 50});
    EXPECT_FALSE(mouse.isLeftButtonHeld());
    const std::vector<MouseEvent> expected{{leftMouseDown, {10, 10}, MouseButton::left, 1},
                                           {leftMouseDragged, {20, 30}, MouseButton::left, 1},
                                           {leftMouseUp, {40, 50}, MouseButton::left, 1}};
    EXPECT_EQ(input->mouseEvents(), expected);
    EXPECT_EQ(input->warps(), (std::vector<ScreenPoint>{{10, 10}, {20, 30}, {40, 50}}));
    EXPECT_EQ(eventCount(), 3);
    mouse.safetyReleaseHeldButtons();  // nothing held any more: nothing posted
    EXPECT_EQ(input->mouseEvents().size(), 3u);
}

TEST(MouseEventController, SafetyReleaseLiftsAHeldButtonOnceAtTheCursor) {
    RecordingInput input;
    auto& mouse = MouseEventController::shared();
    mouse.startDrag({10, 10});
    input->setCursorPosition(ScreenPoint{70, 80});
    mouse.safetyReleaseHeldButtons();
    mouse.safetyReleaseHeldButtons();
    const auto events = input->mouseEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], (MouseEvent{MouseEventType::leftMouseUp, {70, 80}, MouseButton::left, 1}));
    EXPECT_FALSE(mouse.isLeftButtonHeld());
    EXPECT_EQ(eventCount(), 1);  // the press counts, the emergency release does not
}

TEST(MouseEventController, ReleaseRequestedWhileThePressIsOnItsWayStillReleases) {
    RecordingInput input;
    auto& mouse = MouseEventController::shared();
    // The release runs in the gap between the press being posted and startDrag returning.
    input->setObserver([&](const RecordedInput& entry) {
        const auto* event = entry.as<MouseEvent>();
        if (event && event->type == MouseEventType::leftMouseDown) mouse.safetyReleaseHeldButtons();
    });
    mouse.startDrag({10, 10});
    input->setObserver(nullptr);
    EXPECT_FALSE(input->isButtonDown(MouseButton::left));
    EXPECT_FALSE(mouse.isLeftButtonHeld());
    const auto events = input->mouseEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].type, MouseEventType::leftMouseUp);
}

TEST(MouseEventController, NoInterleavingOfTwoThreadsLeavesAnUntrackedButtonDown) {
    RecordingInput input;
    auto& mouse = MouseEventController::shared();
    std::atomic<bool> stop{false};
    std::thread releaser([&] {
        while (!stop) mouse.safetyReleaseHeldButtons();
    });
    for (int i = 0; i < 3000; ++i) {
        mouse.startDrag({double(i % 7), 0});
        if (i % 3 == 0) mouse.updateDrag({1, 1});
        if (i % 2 == 0) mouse.endDrag({2, 2});
    }
    stop = true;
    releaser.join();
    // Whatever the interleaving, a button left down is one the controller still tracks.
    if (input->isButtonDown(MouseButton::left)) {
        EXPECT_TRUE(mouse.isLeftButtonHeld());
    }
    mouse.safetyReleaseHeldButtons();
    EXPECT_FALSE(input->isButtonDown(MouseButton::left));
}

TEST(InputShutdown, FinishesQueuedSequencesAndReleasesEverything) {
    RecordingInput input;
    auto& mouse = MouseEventController::shared();
    mouse.startDrag({5, 5});
    mouse.doubleClick(ScreenPoint{9, 9});
    SystemActionController::shared().perform(GestureAction::previousApplication);
    finishInputEvents();
    EXPECT_EQ(input->mouseEvents().size(), 6u);  // the double click ran to its end
    EXPECT_EQ(input->keyEvents().size(), 6u);    // and so did the shortcut
    EXPECT_EQ(input->heldModifierFlags(), 0u);
    EXPECT_FALSE(input->isButtonDown(MouseButton::left));
    EXPECT_FALSE(mouse.isLeftButtonHeld());
    EXPECT_EQ(input->releaseAllCount(), 1);
}

}  // namespace
}  // namespace vanto
