#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <variant>
#include <vector>

#include "Input/Platform/InputEventSink.h"

namespace vanto {

/// A cursor warp as recorded.
struct RecordedWarp {
    ScreenPoint location;
    friend bool operator==(const RecordedWarp&, const RecordedWarp&) = default;
};

/// A pause of the posting sequence as recorded.
struct RecordedPause {
    double seconds = 0;
    friend bool operator==(const RecordedPause&, const RecordedPause&) = default;
};

/// One entry of the record, in posting order.
struct RecordedInput {
    std::variant<RecordedWarp, MouseEvent, ScrollWheelEvent, KeyEvent, RecordedPause> input;
    /// Milliseconds on the posting thread's own clock, which only pauses advance: the time of
    /// an event within its sequence (0 for the first event a thread posts).
    double timeMs = 0;
    std::thread::id thread;

    template <typename T>
    const T* as() const { return std::get_if<T>(&input); }
};

/// An event sink that posts nothing and records everything, for tests. Pauses are recorded
/// and advance the posting thread's clock, but do not sleep. Warps and mouse events move the
/// recorded cursor. It can refuse to create events, to exercise the skipping paths.
class RecordingEventSink final : public InputEventSink {
public:
    static constexpr Rect kDefaultDisplayBounds{0, 0, 1440, 900};

    RecordingEventSink();

    std::string name() const override { return "recording"; }
    void warpCursor(ScreenPoint location) override;
    bool postMouseEvent(const MouseEvent& event) override;
    bool postScrollWheelEvent(const ScrollWheelEvent& event) override;
    bool canCreateKeyEvent(std::uint16_t keyCode) override;
    void postKeyEvent(const KeyEvent& event) override;
    std::optional<ScreenPoint> cursorPosition() override;
    Rect mainDisplayBounds() override;
    void pause(double seconds) override;
    void releaseAll() override;

    // --- configuration ---
    void setCursorPosition(std::optional<ScreenPoint> position);  ///< none: unreadable
    void setDisplayBounds(Rect bounds);
    void setCursorFollowsEvents(bool follows);            ///< default true
    void setEventCreationFails(bool fails);               ///< mouse and scroll events
    void setUncreatableKeyCodes(std::set<std::uint16_t> keyCodes);
    /// Called after every recorded entry, outside the sink's lock, on the posting thread.
    void setObserver(std::function<void(const RecordedInput&)> observer);

    // --- the record ---
    std::vector<RecordedInput> record() const;
    std::vector<MouseEvent> mouseEvents() const;
    std::vector<ScrollWheelEvent> scrollEvents() const;
    std::vector<KeyEvent> keyEvents() const;
    std::vector<ScreenPoint> warps() const;
    /// Only the events (no warps and no pauses).
    std::vector<RecordedInput> events() const;
    void clear();

    /// Buttons pressed and not released, by what was posted.
    bool isButtonDown(MouseButton button) const;
    /// Modifier flags left down by the last flags-changed event.
    std::uint64_t heldModifierFlags() const;
    /// Number of times releaseAll() ran.
    int releaseAllCount() const;

private:
    void append(RecordedInput entry);

    mutable std::mutex mutex_;
    std::vector<RecordedInput> record_;
    std::map<std::thread::id, double> clocksMs_;
    std::optional<ScreenPoint> cursor_;
    Rect bounds_ = kDefaultDisplayBounds;
    bool cursorFollowsEvents_ = true;
    bool eventCreationFails_ = false;
    std::set<std::uint16_t> uncreatableKeyCodes_;
    std::function<void(const RecordedInput&)> observer_;
    bool leftDown_ = false;
    bool rightDown_ = false;
    std::uint64_t modifierFlags_ = 0;
    int releaseAllCount_ = 0;
};

}  // namespace vanto
