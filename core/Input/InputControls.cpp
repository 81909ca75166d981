/*
 * Binds the abstract input controls to the process-wide controllers. Each override forwards to the
 * matching shared singleton, and shared() hands out one static instance of this adapter.
 */
#include "Input/InputControls.h"

#include "Input/CursorController.h"
#include "Input/InputShutdown.h"
#include "Input/MouseEventController.h"
#include "Input/SystemActionController.h"

namespace vanto {
namespace {

/// The shared controllers, each reached on first use.
class SharedInputControls final : public InputControls {
public:
    Rect primaryDisplayFrame() override { return CursorController::shared().primaryDisplayFrame(); }
    void releaseHeldButtons() override { MouseEventController::shared().safetyReleaseHeldButtons(); }
    // The qualified name calls the free function from InputShutdown rather than recursing into
    // this override.
    void finishInputEvents(double seconds) override { vanto::finishInputEvents(seconds); }
    void setAppSwitcherHandler(std::function<void()> handler) override {
        SystemActionController::shared().setOnToggleAppSwitcher(std::move(handler));
    }
};

}  // namespace

InputControls& InputControls::shared() {
    static SharedInputControls controls;
    return controls;
}

}  // namespace vanto
