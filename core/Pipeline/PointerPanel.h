#pragma once

#include "Configuration/PointerSettings.h"
#include "Gestures/GestureDefinitions.h"
#include "Utilities/Geometry.h"

namespace vanto {

/// The floating pointer that follows the cursor the hand drives, as the tracking session moves,
/// shows and hides it. Main thread only.
class PointerPanel {
public:
    virtual ~PointerPanel() = default;

    /// One cursor update: with the pointer switched off in `settings` or `isTrackingActive` false
    /// the panel hides; otherwise it shows `gesture` centred on `cursorPoint` (global screen point).
    virtual void update(ScreenPoint cursorPoint, const RecognizedGestureState& gesture,
                        const PointerSettings& settings, bool isTrackingActive) = 0;
    virtual void hide() = 0;
};

}  // namespace vanto
