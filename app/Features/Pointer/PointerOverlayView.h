#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "Configuration/PointerSettings.h"

class QImage;
class QPainter;

namespace vanto {

class PointerViewModel;

/// Draws the pointer of a `PointerViewModel`: the figure of the chosen style in the theme's
/// colour, the click ripple ring, the pinch contraction (0.78, with a spring) and the opacity.
/// It sizes itself to 2.5 × the pointer size; callers only position it.
class PointerOverlayView : public QWidget {
    Q_OBJECT
public:
    /// How the pointer may be drawn: with soft, translucent pixels (where a compositor blends the
    /// window onto what lies below), or solid: every pixel opaque or empty, without shadows,
    /// blurs or faint fills (where the window has no alpha channel, and is cut to its shape).
    enum class Rendering { translucent, solid };

    static constexpr double kFrameRatio = 2.5;
    static constexpr double kPinchedScale = 0.78;
    static constexpr double kRippleLineWidth = 2;

    explicit PointerOverlayView(PointerViewModel& model, QWidget* parent = nullptr);

    PointerViewModel& model() { return *model_; }
    /// The scale drawn at this moment (it springs between 1.0 and 0.78).
    double displayedScale() const { return displayedScale_; }
    /// The spring of the pinch contraction (tests move its time by hand).
    QVariantAnimation& pinchAnimation() { return pinchAnimation_; }

    Rendering rendering() const { return rendering_; }
    void setRendering(Rendering rendering);

    /// The pointer as the view draws it now in solid rendering, one pixel per device-independent
    /// pixel of the view: every pixel opaque or empty. The view shows this picture pixel for
    /// pixel (scaled without smoothing on high-density screens), so a window cut to its
    /// opaque pixels shows exactly the pointer.
    QImage solidFigure() const;

    /// Draws a pointer centred on `center`: ripple ring (when the settings show it) under the
    /// figure, all scaled by `scale` about the centre and drawn at the settings' opacity. Solid
    /// rendering leaves out the soft layers and draws the others opaque, without antialiasing.
    static void paintPointer(QPainter& painter, QPointF center, const PointerSettings& settings, double scale,
                             double rippleScale, double rippleOpacity,
                             Rendering rendering = Rendering::translucent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resizeToSettings();

    QPointer<PointerViewModel> model_;
    Rendering rendering_ = Rendering::translucent;
    double displayedScale_ = 1.0;
    QVariantAnimation pinchAnimation_;
};

}  // namespace vanto
