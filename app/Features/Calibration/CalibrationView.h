#pragma once

#include <QPointer>
#include <QWidget>

#include "Features/Common/Binding.h"

class QLabel;
class QStackedWidget;

namespace vanto {

class AppLifecycleManager;
class CalibrationViewModel;
class CustomSliderBar;
class Pill;
class PlainButton;
class ProminentButton;
class ScreenServices;
class StepIndicator;
class SymbolView;
class WizardFooter;

/// The calibration wizard, the content of the calibration sheet: seven steps that place the
/// hand, choose the width of the camera's active region, reach for its corners, choose the cursor
/// sensitivity and try a pinch click. Its two sliders change the published settings at once (the
/// engine follows) without saving; "Finish" saves and closes; the close button closes without
/// saving or undoing anything.
class CalibrationView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthPixels = 580;
    static constexpr int kHeightPixels = 500;

    CalibrationView(AppLifecycleManager& appState, ScreenServices& services, Binding<bool> isPresented,
                    QWidget* parent = nullptr);

    CalibrationViewModel& viewModel() const { return *viewModel_; }

    // Parts, for tests.
    QLabel* stepLabel() const { return stepLabel_; }
    PlainButton* closeButton() const { return closeButton_; }
    StepIndicator* stepIndicator() const { return indicator_; }
    /// The step shown (its title, symbol and body are children of it).
    QWidget* currentStepView() const;
    WizardFooter* footer() const { return footer_; }
    SymbolView* handSymbol() const { return handSymbol_; }
    Pill* statusBadge() const { return statusBadge_; }
    CustomSliderBar* widthSlider() const { return widthSlider_; }
    QLabel* widthLabel() const { return widthLabel_; }
    CustomSliderBar* sensitivitySlider() const { return sensitivitySlider_; }
    QLabel* sensitivityLabel() const { return sensitivityLabel_; }
    ProminentButton* testButton() const { return testButton_; }

private:
    QWidget* makeHeader();
    QWidget* makeSteps();
    QWidget* makeSliderControl(CustomSliderBar* slider, QLabel* label);
    void finish();
    void refreshStep();
    void refreshHand();
    void refreshSettings();

    QPointer<AppLifecycleManager> appState_;
    ScreenServices& services_;
    Binding<bool> isPresented_;
    CalibrationViewModel* viewModel_;
    QLabel* stepLabel_ = nullptr;
    PlainButton* closeButton_ = nullptr;
    StepIndicator* indicator_ = nullptr;
    QStackedWidget* steps_ = nullptr;
    WizardFooter* footer_ = nullptr;
    SymbolView* handSymbol_ = nullptr;
    Pill* statusBadge_ = nullptr;
    CustomSliderBar* widthSlider_ = nullptr;
    QLabel* widthLabel_ = nullptr;
    CustomSliderBar* sensitivitySlider_ = nullptr;
    QLabel* sensitivityLabel_ = nullptr;
    ProminentButton* testButton_ = nullptr;
};

}  // namespace vanto
