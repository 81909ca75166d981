#pragma once

#include <QString>

class QStackedWidget;

namespace vanto {

class StepIndicator;
class WizardFooter;
class WizardStepModel;

/// The titles of a wizard footer's primary button: `next` on a dark fill before the last step,
/// `finish` on a green fill on it, each padded left and right as given.
struct WizardPrimaryTitles {
    QString next;
    int nextPadding = 16;
    QString finish;
    int finishPadding = 16;
};

/// Keeps a wizard's parts on `model`'s step, now and at every change: the indicator's capsules up
/// to the step, the step's page of `steps` (one page a step, in order) and the footer's buttons.
void followWizardSteps(WizardStepModel& model, StepIndicator& indicator, QStackedWidget& steps,
                       WizardFooter& footer, const WizardPrimaryTitles& titles);

}  // namespace vanto
