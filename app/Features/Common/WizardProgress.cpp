/*
 * Binds a wizard's indicator, page stack and footer to its step model through one lambda, which
 * runs at once and again on every change.
 */
#include "Features/Common/WizardProgress.h"

#include <QStackedWidget>

#include "Features/Common/Color.h"
#include "Features/Common/StepIndicator.h"
#include "Features/Common/WizardParts.h"
#include "Features/Common/WizardStepModel.h"

namespace vanto {

void followWizardSteps(WizardStepModel& model, StepIndicator& indicator, QStackedWidget& steps,
                       WizardFooter& footer, const WizardPrimaryTitles& titles) {
    // Holds the parts by reference and the titles by copy. It is connected with `footer` as
    // context, so it stops running once the footer is destroyed.
    auto show = [&model, &indicator, &steps, &footer, titles] {
        const int step = model.currentStep();
        indicator.setCurrentStep(step);
        // Steps are 1-based and pages 0-based: step 3 shows page 2.
        steps.setCurrentIndex(step - 1);
        if (model.isLastStep()) {
            footer.showStep(titles.finish, WizardFooter::primaryLook(Color::systemGreen(), titles.finishPadding));
        } else {
            footer.showStep(titles.next, WizardFooter::primaryLook(Color::hex(palette::ink), titles.nextPadding));
        }
    };
    QObject::connect(&model, &WizardStepModel::currentStepChanged, &footer, show);
    show();
}

}  // namespace vanto
