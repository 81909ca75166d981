#pragma once

#include <QObject>

namespace vanto {

/// The step a wizard shows: starts at 1 and moves one step at a time, never below 1 or past the
/// last step. Sheets make a new model at each presentation, so every run starts at step 1.
class WizardStepModel : public QObject {
    Q_OBJECT
public:
    explicit WizardStepModel(int stepCount, QObject* parent = nullptr);

    int currentStep() const { return currentStep_; }
    int stepCount() const { return stepCount_; }
    bool isLastStep() const { return currentStep_ >= stepCount_; }

    /// Lowers the step by one from step 2 on; does nothing on step 1.
    void previousStep();
    /// Raises the step by one before the last step; does nothing on it.
    void nextStep();

signals:
    void currentStepChanged();

private:
    int stepCount_;
    int currentStep_ = 1;
};

}  // namespace vanto
