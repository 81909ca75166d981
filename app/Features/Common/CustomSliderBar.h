#pragma once

#include <functional>

#include <QWidget>

#include "Features/Common/Binding.h"

namespace vanto {

/// The application's one slider: a 22-pixel-high bar drawn from shapes, with a dark fill up to a
/// white thumb. A press or drag anywhere on it writes the value under the pointer (stepped and
/// limited to the range) and then calls `onCommit`, on every move of the drag. A bar without a
/// width (not laid out yet) writes nothing. With the keyboard's focus, the arrow keys move the
/// value one step down (left, down) or up (right, up), likewise committed.
/// The value lives with the owner; call `update()` when it changes elsewhere.
class CustomSliderBar : public QWidget {
    Q_OBJECT
public:
    struct Range {
        double lower = 0;
        double upper = 1;
    };

    static constexpr int kHeightPixels = 22;
    static constexpr double kThumbDiameterPixels = 16;
    static constexpr double kTrackHeightPixels = 6;

    CustomSliderBar(Binding<double> value, Range range, double step, std::function<void()> onCommit = {},
                    QWidget* parent = nullptr);

    const Range& range() const { return range_; }
    double step() const { return step_; }

    /// Centre of the thumb for `value` on a bar `width` wide: from 8 at the lower bound to
    /// width - 8 at the upper bound; a value outside the range sits at the nearer end.
    static double thumbCenter(double value, double width, Range range);
    /// The value a press at `x` on a bar `width` wide gives: mapped over the full width, rounded to
    /// a whole multiple of `step` counted from zero (halves away from zero), then limited to the range.
    static double valueAt(double x, double width, Range range, double step);
    /// The value `steps` whole steps from `value` (itself first rounded to a step), limited to the range.
    static double steppedFrom(double value, int steps, Range range, double step);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void dragTo(double x);
    void commit(double value);

    Binding<double> value_;
    Range range_;
    double step_;
    std::function<void()> onCommit_;
};

}  // namespace vanto
