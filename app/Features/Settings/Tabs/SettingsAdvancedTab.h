#pragma once

#include "Features/Settings/Tabs/SettingsTab.h"

namespace vanto {

class PlainButton;

/// The Advanced tab: reopening the walkthrough, resetting the pointer smoothing and restoring
/// every setting to its factory value.
class SettingsAdvancedTab : public SettingsTab {
    Q_OBJECT
public:
    SettingsAdvancedTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);

    PlainButton* onboardingButton() const { return onboardingButton_; }
    PlainButton* resetFiltersButton() const { return resetFiltersButton_; }
    PlainButton* factoryResetButton() const { return factoryResetButton_; }

    /// Replaces the whole settings value by the factory one (fresh binding identifiers) and saves
    /// it. When that switches tracking off, the running session stops as the tracking switch
    /// stops it.
    void resetToFactoryDefaults();

private:
    PlainButton* actionCard(const QString& title, const QString& subtitle, const QString& buttonText,
                            std::function<void()> action);
    QWidget* factoryCard();

    PlainButton* onboardingButton_;
    PlainButton* resetFiltersButton_;
    PlainButton* factoryResetButton_ = nullptr;
};

}  // namespace vanto
