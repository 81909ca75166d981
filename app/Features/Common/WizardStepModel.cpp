/*
 * Moves a 1-based wizard step by one at a time, and emits `currentStepChanged` only when the step
 * actually moves.
 */
#include "Features/Common/WizardStepModel.h"

namespace vanto {

WizardStepModel::WizardStepModel(int stepCount, QObject* parent) : QObject(parent), stepCount_(stepCount) {}

void WizardStepModel::previousStep() {
    if (currentStep_ < 2) return;
    --currentStep_;
    emit currentStepChanged();
}

void WizardStepModel::nextStep() {
    if (currentStep_ >= stepCount_) return;
    ++currentStep_;
    emit currentStepChanged();
}

}  // namespace vanto
