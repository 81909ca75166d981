#pragma once

#include <QPointer>
#include <QWidget>

#include "Features/Common/Binding.h"

class QStackedWidget;

namespace vanto {

class AppLifecycleManager;
class OnboardingViewModel;
class ProminentButton;
class ScreenServices;
class StepIndicator;
class SymbolView;
class WizardFooter;

/// The onboarding walkthrough, the content of the onboarding sheet: a welcome, camera access,
/// input-injection access, where to hold the hand, how the cursor follows the index finger, the
/// four essential gestures and a last screen whose button switches tracking on, saves the
/// settings, starts a tracking session and closes the sheet. Leaving the sheet any other way
/// (Escape, the window's close button) changes nothing.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthPixels = 520;
    static constexpr int kHeightPixels = 440;

    OnboardingView(AppLifecycleManager& appState, ScreenServices& services, Binding<bool> isPresented,
                   QWidget* parent = nullptr);

    OnboardingViewModel& viewModel() const { return *viewModel_; }

    // Parts, for tests.
    StepIndicator* progressIndicator() const { return indicator_; }
    /// The screen shown (its title, symbol and body are children of it).
    QWidget* currentStepView() const;
    WizardFooter* footer() const { return footer_; }
    SymbolView* cameraSymbol() const { return cameraSymbol_; }
    ProminentButton* cameraButton() const { return cameraButton_; }
    SymbolView* accessibilitySymbol() const { return accessibilitySymbol_; }
    ProminentButton* accessibilityButton() const { return accessibilityButton_; }
    SymbolView* handSymbol() const { return handSymbol_; }

private:
    QWidget* makeSteps();
    QWidget* makeTutorialRows();
    void requestCamera();
    void finish();
    void refreshPermissions();
    void refreshHand();

    QPointer<AppLifecycleManager> appState_;
    ScreenServices& services_;
    Binding<bool> isPresented_;
    OnboardingViewModel* viewModel_;
    StepIndicator* indicator_ = nullptr;
    QStackedWidget* steps_ = nullptr;
    WizardFooter* footer_ = nullptr;
    SymbolView* cameraSymbol_ = nullptr;
    ProminentButton* cameraButton_ = nullptr;
    SymbolView* accessibilitySymbol_ = nullptr;
    ProminentButton* accessibilityButton_ = nullptr;
    SymbolView* handSymbol_ = nullptr;
};

}  // namespace vanto
