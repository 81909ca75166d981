#pragma once

#include "Features/Common/ToggleSwitch.h"

class QVariantAnimation;

namespace vanto {

/// The gesture cards' switch: a 38 × 22 capsule, dark ("171717") when on and light ("E5E5E5")
/// when off, with an 18-pixel white knob at the trailing end when on and the leading end when off.
/// Every change of the on state slides the knob and blends the track colour over 0.15 s (ease
/// out). The state lives with the owner, who calls `sync()` after changing it.
class MonochromePillSwitch : public ToggleSwitch {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 150;
    static constexpr double kKnobDiameterPixels = 18;
    static constexpr double kKnobInsetPixels = 2;

    MonochromePillSwitch(std::function<bool()> isOn, std::function<void()> onToggle, QWidget* parent = nullptr);

    /// Starts the slide when the owner's state differs from what the switch last showed.
    void sync();

    /// Where the knob is drawn: 0 at the leading end (off), 1 at the trailing end (on).
    double knobPosition() const { return position_; }
    QVariantAnimation* animation() const { return animation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool shownOn_;
    double position_;
    QVariantAnimation* animation_;
};

}  // namespace vanto
