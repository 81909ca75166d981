#pragma once

namespace vanto {

/// At shutdown: lets the click and shortcut sequences already queued finish (waiting at most
/// `seconds` for each queue), then releases every mouse button the engine holds and every
/// button and key the input back end has pressed.
void finishInputEvents(double seconds = 2.0);

}  // namespace vanto
