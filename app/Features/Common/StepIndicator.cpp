/*
 * Draws a wizard's progress as a row of equal capsules, one per step, and fills those up to the
 * current step dark. The height is fixed and the width expands. Each paint recomputes the capsule
 * geometry from the current width, and `setCurrentStep` repaints only when the step changes.
 */
#include "Features/Common/StepIndicator.h"

#include <QPainter>
#include <QPainterPath>

#include "Features/Common/Color.h"

namespace vanto {

StepIndicator::StepIndicator(int stepCount, int heightPixels, QWidget* parent)
    : QWidget(parent), stepCount_(stepCount) {
    setFixedHeight(heightPixels);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StepIndicator::setCurrentStep(int step) {
    if (step == currentStep_) return;
    currentStep_ = step;
    update();
}

// The hint asks for 24 pixels per step, for example 96 for 4 steps.
QSize StepIndicator::sizeHint() const { return {stepCount_ * 24, height()}; }

void StepIndicator::paintEvent(QPaintEvent*) {
    // With no steps nothing is drawn, and the division by the step count below is never reached.
    if (stepCount_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Example: width 300, 4 steps and 6-pixel spacing give (300 − 18) / 4 = 70.5 pixels per
    // capsule.
    const double capsuleWidth = (width() - kSpacingPixels * (stepCount_ - 1)) / static_cast<double>(stepCount_);
    // A radius of half the height turns each capsule's ends into full semicircles.
    const double radius = height() / 2.0;
    for (int n = 1; n <= stepCount_; ++n) {
        const QRectF capsule((n - 1) * (capsuleWidth + kSpacingPixels), 0, capsuleWidth, height());
        QPainterPath path;
        path.addRoundedRect(capsule, radius, radius);
        // Step 0 leaves every capsule light, and a step above the count fills them all.
        painter.fillPath(path, Color::hex(n <= currentStep_ ? palette::ink : palette::hairline));
    }
}

}  // namespace vanto
