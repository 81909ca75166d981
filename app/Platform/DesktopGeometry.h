#pragma once

#include <vector>

#include <QPointF>
#include <QRect>

#include "Utilities/Geometry.h"

namespace vanto {

/// The one conversion from the engine's screen points to the positions that Qt places windows
/// at. The engine counts device pixels from the top left of the primary output; Qt's global
/// coordinates are device-independent: every screen keeps its top left at its device-pixel
/// position and is divided by its device pixel ratio from there.
class DesktopGeometry {
public:
    struct Screen {
        QRect devicePixels;  ///< the screen's area in device pixels, on the whole desktop
        qreal devicePixelRatio = 1;
        bool isPrimary = false;
    };

    explicit DesktopGeometry(std::vector<Screen> screens);

    /// The screens of the running application (Qt's list, its primary screen first among equals).
    static DesktopGeometry current();

    /// Qt's global position of the engine's point: on the screen that holds it (else the
    /// nearest), scaled about that screen's top left.
    QPointF toGlobal(ScreenPoint point) const;

private:
    std::vector<Screen> screens_;
    QPoint primaryOrigin_;
};

}  // namespace vanto
