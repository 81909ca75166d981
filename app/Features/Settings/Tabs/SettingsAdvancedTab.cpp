/*
 * Builds the Advanced tab as three cards stacked in the tab's column. Two action cards each pair a
 * heading with a light button that runs a callback. The third is a red factory card whose button
 * restores the defaults. The factory reset replaces the settings and saves them. It then stops the
 * tracking session, but only if tracking was on before the reset.
 */
#include "Features/Settings/Tabs/SettingsAdvancedTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/ButtonLooks.h"
#include "Features/Common/CardHeader.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/ScreenServices.h"
#include "Features/Common/Text.h"
#include "Features/Settings/Components/SettingsCard.h"

namespace vanto {

namespace {

constexpr int kFactoryCardSpacingPixels = 8;
constexpr double kFactoryStrokeOpacity = 0.2;

// A white light chip used by both action buttons; the factory look starts from it.
ChipLook actionButtonLook() { return lightButtonLook(Qt::white, 12, 6); }

// Same shape as the action buttons, recoloured with red text, a pale red fill and a red stroke at
// 20% opacity.
ChipLook factoryButtonLook() {
    ChipLook look = actionButtonLook();
    look.textColor = Color::systemRed();
    look.fill = Color::hex("FFF1F0");
    look.withStroke(Color::withOpacity(Color::systemRed(), kFactoryStrokeOpacity));
    return look;
}

}  // namespace

SettingsAdvancedTab::SettingsAdvancedTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent)
    : SettingsTab(appState, services, parent) {
    // this-> is needed because, inside the constructor, the parameters appState and services hide
    // the member functions of the same names.
    onboardingButton_ = actionCard("First-Launch Onboarding Walkthrough",
                                   "Re-opens the 7-screen interactive orientation guide.", "Launch Onboarding",
                                   [this] { this->appState().setOnboardingPresented(true); });
    resetFiltersButton_ = actionCard("Reset Smoothing Filters",
                                     "Clears One Euro velocity history and resets jitter cutoffs.", "Reset Filters",
                                     [this] { this->services().resetSmoothing(); });
    column()->addWidget(factoryCard());
}

PlainButton* SettingsAdvancedTab::actionCard(const QString& title, const QString& subtitle,
                                             const QString& buttonText, std::function<void()> action) {
    // Each card is added to the tab's column here, so the cards appear in the order of the calls.
    auto* card = new SettingsCard(this);
    auto* layout = card->row(kDefaultSpacingPixels);
    layout->addWidget(new CardHeader(title, subtitle, card), 1);
    auto* button = new PlainButton(buttonText, actionButtonLook(), std::move(action), card);
    layout->addWidget(button, 0, Qt::AlignVCenter);
    column()->addWidget(card);
    return button;
}

QWidget* SettingsAdvancedTab::factoryCard() {
    auto* card = new SettingsCard(this);
    auto* layout = card->column(kFactoryCardSpacingPixels);
    layout->addWidget(makeText("Factory Defaults", TextStyle::semibold(13), Color::systemRed(), card));
    layout->addWidget(new TextBlock(
        "Restores all gesture bindings, sensitivities, and pointer styles back to factory initial state.",
        TextStyle::regular(11), Color::hex(palette::secondaryText), card));
    factoryResetButton_ = new PlainButton("Reset All Settings to Factory Defaults", factoryButtonLook(),
                                          [this] { resetToFactoryDefaults(); }, card);
    layout->addWidget(factoryResetButton_, 0, Qt::AlignLeft);
    return card;
}

void SettingsAdvancedTab::resetToFactoryDefaults() {
    // Read before setSettings, since afterwards the settings already hold the factory value.
    const bool wasTracking = appState().settings().isTrackingEnabled;
    appState().setSettings(VantoSettings::defaults());
    save();
    // Tracking is off in the factory settings: a session that ran must not keep the camera,
    // a held button or the pointer after the switch shows off.
    if (wasTracking) appState().stopTrackingSession();
}

}  // namespace vanto
