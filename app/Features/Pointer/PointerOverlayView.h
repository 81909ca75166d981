#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "Configuration/PointerSettings.h"

class QPainter;

namespace vanto {

class PointerViewModel;

/// Draws the pointer of a `PointerViewModel`: the figure of the chosen style in the theme's
/// colour, the click ripple ring, the pinch contraction (0.78, with a spring) and the opacity.
/// It sizes itself to 2.5 × the pointer size; callers only position it.
class PointerOverlayView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFrameRatio = 2.5;
    static constexpr double kPinchedScale = 0.78;
    static constexpr double kRippleLineWidth = 2;

    explicit PointerOverlayView(PointerViewModel& model, QWidget* parent = nullptr);

    PointerViewModel& model() { return *model_; }
    /// The scale drawn at this moment (it springs between 1.0 and 0.78).
    double displayedScale() const { return displayedScale_; }
    /// The spring of the pinch contraction (tests move its time by hand).
    QVariantAnimation& pinchAnimation() { return pinchAnimation_; }

    /// Draws a pointer centred on `center`: ripple ring (when the settings show it) under the
    /// figure, all scaled by `scale` about the centre and drawn at the settings' opacity.
    static void paintPointer(QPainter& painter, QPointF center, const PointerSettings& settings, double scale,
                             double rippleScale, double rippleOpacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resizeToSettings();

    QPointer<PointerViewModel> model_;
    double displayedScale_ = 1.0;
    QVariantAnimation pinchAnimation_;
};

}  // namespace vanto
