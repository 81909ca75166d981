/*
 * Shutdown runs in this order: drain the click queue and release held mouse buttons, finish the
 * shortcut queue, then let the sink release what it pressed.
 */
#include "Input/InputShutdown.h"

#include "Input/MouseEventController.h"
#include "Input/Platform/InputEventSink.h"
#include "Input/SystemActionController.h"

namespace vanto {

void finishInputEvents(double seconds) {
    MouseEventController::shared().finishAndRelease(seconds);
    SystemActionController::shared().finish(seconds);
    currentInputEventSink()->releaseAll();
}

}  // namespace vanto
