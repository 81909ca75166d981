#include "Input/Platform/RecordingEventSink.h"

namespace vanto {

RecordingEventSink::RecordingEventSink()
    : cursor_(ScreenPoint{kDefaultDisplayBounds.midX(), kDefaultDisplayBounds.midY()}) {}

void RecordingEventSink::append(RecordedInput entry) {
    std::function<void(const RecordedInput&)> observer;
    {
        std::lock_guard guard(mutex_);
        entry.thread = std::this_thread::get_id();
        double& clock = clocksMs_[entry.thread];
        entry.timeMs = clock;
        if (const auto* pause = entry.as<RecordedPause>()) clock += pause->seconds * 1000.0;
        if (cursorFollowsEvents_ && cursor_) {
            if (const auto* warp = entry.as<RecordedWarp>()) cursor_ = warp->location;
            if (const auto* mouse = entry.as<MouseEvent>()) cursor_ = mouse->location;
        }
        if (const auto* mouse = entry.as<MouseEvent>()) {
            switch (mouse->type) {
                case MouseEventType::leftMouseDown: leftDown_ = true; break;
                case MouseEventType::leftMouseUp: leftDown_ = false; break;
                case MouseEventType::rightMouseDown: rightDown_ = true; break;
                case MouseEventType::rightMouseUp: rightDown_ = false; break;
                default: break;
            }
        }
        if (const auto* key = entry.as<KeyEvent>(); key && key->type == KeyEventType::flagsChanged) {
            modifierFlags_ = key->flags & event_flags::kModifiers;
        }
        record_.push_back(entry);
        observer = observer_;
    }
    if (observer) observer(entry);
}

void RecordingEventSink::warpCursor(ScreenPoint location) { append({RecordedWarp{location}}); }

bool RecordingEventSink::postMouseEvent(const MouseEvent& event) {
    {
        std::lock_guard guard(mutex_);
        if (eventCreationFails_) return false;
    }
    append({event});
    return true;
}

bool RecordingEventSink::postScrollWheelEvent(const ScrollWheelEvent& event) {
    {
        std::lock_guard guard(mutex_);
        if (eventCreationFails_) return false;
    }
    append({event});
    return true;
}

bool RecordingEventSink::canCreateKeyEvent(std::uint16_t keyCode) {
    std::lock_guard guard(mutex_);
    return !uncreatableKeyCodes_.contains(keyCode);
}

void RecordingEventSink::postKeyEvent(const KeyEvent& event) { append({event}); }

std::optional<ScreenPoint> RecordingEventSink::cursorPosition() {
    std::lock_guard guard(mutex_);
    return cursor_;
}

Rect RecordingEventSink::mainDisplayBounds() {
    std::lock_guard guard(mutex_);
    return bounds_;
}

void RecordingEventSink::pause(double seconds) { append({RecordedPause{seconds}}); }

void RecordingEventSink::releaseAll() {
    std::lock_guard guard(mutex_);
    ++releaseAllCount_;
    leftDown_ = rightDown_ = false;
    modifierFlags_ = 0;
}

void RecordingEventSink::setCursorPosition(std::optional<ScreenPoint> position) {
    std::lock_guard guard(mutex_);
    cursor_ = position;
}

void RecordingEventSink::setDisplayBounds(Rect bounds) {
    std::lock_guard guard(mutex_);
    bounds_ = bounds;
}

void RecordingEventSink::setCursorFollowsEvents(bool follows) {
    std::lock_guard guard(mutex_);
    cursorFollowsEvents_ = follows;
}

void RecordingEventSink::setEventCreationFails(bool fails) {
    std::lock_guard guard(mutex_);
    eventCreationFails_ = fails;
}

void RecordingEventSink::setUncreatableKeyCodes(std::set<std::uint16_t> keyCodes) {
    std::lock_guard guard(mutex_);
    uncreatableKeyCodes_ = std::move(keyCodes);
}

void RecordingEventSink::setObserver(std::function<void(const RecordedInput&)> observer) {
    std::lock_guard guard(mutex_);
    observer_ = std::move(observer);
}

std::vector<RecordedInput> RecordingEventSink::record() const {
    std::lock_guard guard(mutex_);
    return record_;
}

namespace {
template <typename T>
std::vector<T> entriesOf(const std::vector<RecordedInput>& record) {
    std::vector<T> result;
    for (const auto& entry : record) {
        if (const auto* value = entry.as<T>()) result.push_back(*value);
    }
    return result;
}
}  // namespace

std::vector<MouseEvent> RecordingEventSink::mouseEvents() const { return entriesOf<MouseEvent>(record()); }
std::vector<ScrollWheelEvent> RecordingEventSink::scrollEvents() const { return entriesOf<ScrollWheelEvent>(record()); }
std::vector<KeyEvent> RecordingEventSink::keyEvents() const { return entriesOf<KeyEvent>(record()); }

std::vector<ScreenPoint> RecordingEventSink::warps() const {
    std::vector<ScreenPoint> result;
    for (const auto& warp : entriesOf<RecordedWarp>(record())) result.push_back(warp.location);
    return result;
}

std::vector<RecordedInput> RecordingEventSink::events() const {
    std::vector<RecordedInput> result;
    for (const auto& entry : record()) {
        if (!entry.as<RecordedWarp>() && !entry.as<RecordedPause>()) result.push_back(entry);
    }
    return result;
}

void RecordingEventSink::clear() {
    std::lock_guard guard(mutex_);
    record_.clear();
    clocksMs_.clear();
}

bool RecordingEventSink::isButtonDown(MouseButton button) const {
    std::lock_guard guard(mutex_);
    return button == MouseButton::left ? leftDown_ : rightDown_;
}

std::uint64_t RecordingEventSink::heldModifierFlags() const {
    std::lock_guard guard(mutex_);
    return modifierFlags_;
}

int RecordingEventSink::releaseAllCount() const {
    std::lock_guard guard(mutex_);
    return releaseAllCount_;
}

}  // namespace vanto
