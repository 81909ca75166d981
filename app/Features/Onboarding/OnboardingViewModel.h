#pragma once

#include "Features/Common/WizardStepModel.h"

namespace vanto {

/// The walkthrough's state: the screen shown, 1 to 7. A new model comes with every presentation.
class OnboardingViewModel : public WizardStepModel {
    Q_OBJECT
public:
    static constexpr int kStepCount = 7;

    explicit OnboardingViewModel(QObject* parent = nullptr) : WizardStepModel(kStepCount, parent) {}
};

}  // namespace vanto
