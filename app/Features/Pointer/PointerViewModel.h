#pragma once

#include <QObject>
#include <QVariantAnimation>

#include "Configuration/PointerSettings.h"
#include "Gestures/GestureDefinitions.h"

namespace vanto {

/// What a pointer drawing shows: the pointer's look, whether it is pinched, and the click ripple.
/// The floating pointer panel and the settings' live preview each own one. Main thread only.
/// Every setter announces its member, changed or not.
class PointerViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPinched READ isPinched WRITE setIsPinched NOTIFY isPinchedChanged)
    Q_PROPERTY(double rippleScale READ rippleScale NOTIFY rippleChanged)
    Q_PROPERTY(double rippleOpacity READ rippleOpacity NOTIFY rippleChanged)
public:
    static constexpr double kRippleStartScale = 1.0;
    static constexpr double kRippleEndScale = 2.4;
    static constexpr double kRippleStartOpacity = 0.85;
    static constexpr int kRippleDurationMs = 320;

    explicit PointerViewModel(QObject* parent = nullptr);

    const PointerSettings& settings() const { return settings_; }
    void setSettings(const PointerSettings& settings);
    /// The last gesture handed to the panel; stored for observers, the drawing ignores it.
    const RecognizedGestureState& activeGesture() const { return activeGesture_; }
    void setActiveGesture(const RecognizedGestureState& gesture);
    bool isPinched() const { return isPinched_; }
    void setIsPinched(bool pinched);
    /// Diameter of the ripple ring as a multiple of the pointer size.
    double rippleScale() const { return rippleScale_; }
    double rippleOpacity() const { return rippleOpacity_; }

    /// Starts the click ripple: at once scale 1.0 and opacity 0.85, then over 0.32 s (ease-out)
    /// scale 2.4 and opacity 0. A call during a ripple starts it again.
    void triggerRipple();
    /// The ripple's animation (tests move its time by hand).
    QVariantAnimation& rippleAnimation() { return rippleAnimation_; }

signals:
    void settingsChanged();
    void activeGestureChanged();
    void isPinchedChanged();
    void rippleChanged();

private:
    void setRipple(double scale, double opacity);

    PointerSettings settings_;
    RecognizedGestureState activeGesture_;
    bool isPinched_ = false;
    double rippleScale_ = kRippleStartScale;
    double rippleOpacity_ = 0;
    QVariantAnimation rippleAnimation_;
};

}  // namespace vanto
