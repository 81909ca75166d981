/*
 * Lays out three equal-width buttons, each made by actionButton with its own action. actionButton
 * wraps every action so that it runs only while the state object is alive; this lets the actions
 * below dereference appState_ without checking it again. The card keeps no display state and has
 * no refresh, so the buttons look the same whatever the settings are.
 */
#include "Features/Dashboard/DashboardQuickActionsCard.h"

#include "Features/Common/Color.h"
#include "Features/Common/EqualWidthRowLayout.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/SettingsBinding.h"

namespace vanto {

DashboardQuickActionsCard::DashboardQuickActionsCard(AppLifecycleManager& appState, ScreenServices& services,
                                                     QWidget* parent)
    : QWidget(parent), appState_(&appState), services_(services) {
    setObjectName("DashboardQuickActionsCard");
    auto* row = new EqualWidthRowLayout(this, 12, Qt::AlignVCenter);
    // Only raises the calibrating flag in the state object.
    calibrate_ = actionButton("Calibrate Bounds", "scope", [this] {
        // The main window presents the wizard while the flag is set.
        appState_->setCalibrating(true);
    });
    cameraSkeleton_ = actionButton("Camera Skeleton", "eye", [this] {
        // Reads the preview flag, stores its opposite and saves once.
        Binding<bool> preview = settingsField(*appState_, &VantoSettings::showCameraPreview);
        preview.set(!preview());
        saveSettings(*appState_, services_);
    });
    // Goes straight to the services and neither writes nor saves any setting.
    resetSmoothing_ = actionButton("Reset Smoothing", "arrow.counterclockwise", [this] { services_.resetSmoothing(); });
    // The three buttons share the row's width equally.
    for (PlainButton* button : {calibrate_, cameraSkeleton_, resetSmoothing_}) row->addWidget(button);
}

PlainButton* DashboardQuickActionsCard::actionButton(const QString& title, const char* icon,
                                                     std::function<void()> action) {
    const ChipLook look = ChipLook::make(TextStyle::medium(12), Color::hex(palette::ink), Qt::white)
                              .withStroke(Color::hex(palette::hairline))
                              .withSymbol(icon, 11)
                              .rounded(8)
                              .padded(0, 10)
                              .fillingWidth();
    return new PlainButton(title, look,
                           [this, action = std::move(action)] {
                               // The wrapped action is skipped once the state object has been
                               // destroyed.
                               if (appState_) action();
                           },
                           this);
}

}  // namespace vanto
