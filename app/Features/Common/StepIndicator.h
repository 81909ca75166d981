#pragma once

#include <QWidget>

namespace vanto {

/// A wizard's progress: a row of capsules, one per step, sharing the width equally with 6 pixels
/// between them; the capsules of the steps up to the current one are dark ("171717"), the others
/// light ("EAEAEA").
class StepIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacingPixels = 6;

    StepIndicator(int stepCount, int heightPixels, QWidget* parent = nullptr);

    int stepCount() const { return stepCount_; }
    int currentStep() const { return currentStep_; }
    void setCurrentStep(int step);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int stepCount_;
    int currentStep_ = 1;
};

}  // namespace vanto
