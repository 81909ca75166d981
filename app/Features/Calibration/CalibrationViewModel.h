#pragma once

#include "Features/Common/WizardStepModel.h"

namespace vanto {

/// The calibration wizard's state: its step (1 to 7) and how often the test button of the pinch
/// step was pressed. A new model comes with every presentation of the wizard.
class CalibrationViewModel : public WizardStepModel {
    Q_OBJECT
public:
    static constexpr int kStepCount = 7;

    explicit CalibrationViewModel(QObject* parent = nullptr) : WizardStepModel(kStepCount, parent) {}

    int testClickCount() const { return testClickCount_; }
    void countTestClick() {
        ++testClickCount_;
        emit testClickCountChanged();
    }

signals:
    void testClickCountChanged();

private:
    int testClickCount_ = 0;
};

}  // namespace vanto
