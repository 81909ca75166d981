#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "Features/CameraPreview/CameraVideoFeedView.h"
#include "Utilities/Update/ReleaseManifest.h"
#include "Vision/HandPoseResult.h"

class QLabel;

namespace vanto {

class AppLifecycleManager;
class CardSurface;
class DashboardLiveCameraCard;
class DashboardMetricsRow;
class DashboardPointerCard;
class DashboardPracticePadCard;
class DashboardQuickActionsCard;
class DashboardSensitivityCard;
class Pill;
class PlainButton;
class ScreenServices;
class TitleStack;
class ToggleSwitch;

/// The Overview section, the screen a user lands on: the header with the tracking status pill,
/// the update and permission banners, the hero card that starts, stops and pauses tracking, the
/// live camera card and the smaller cards, in one scrolling column. It keeps no state of its
/// own: it redraws from the state object and the updater, and acts through their operations.
/// The calibration sheet that "Calibrate Bounds" asks for is presented by the main window.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPagePaddingPixels = 28;
    static constexpr int kPageSpacingPixels = 20;
    static constexpr int kColumnSpacingPixels = 16;

    /// `previewFrames` feeds the live camera card's picture; by default the shared camera's
    /// preview tap.
    DashboardView(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr,
                  CameraVideoFeedView::FrameSource previewFrames = {});

    /// The hero card's second line: the tracking switch, and with tracking on what the tracking
    /// state allows (it agrees with the status pill).
    static QString heroSubtitle(bool trackingEnabled, TrackingState state);

    // Parts, for tests.
    Pill* statusPill() const { return statusPill_; }
    PlainButton* startStopButton() const { return startStopButton_; }
    ToggleSwitch* trackingSwitch() const { return trackingSwitch_; }
    TitleStack* heroTitle() const { return heroTitle_; }
    /// The divider and the pause row of the hero card, shown while tracking is on.
    QWidget* heroDetails() const { return heroDetails_; }
    PlainButton* pauseButton() const { return pauseButton_; }
    QLabel* profileLabel() const { return profileLabel_; }
    CardSurface* updateBanner() const { return updateBanner_; }
    TitleStack* updateBannerText() const { return updateText_; }
    PlainButton* installButton() const { return installButton_; }
    CardSurface* cameraBanner() const { return cameraBanner_; }
    CardSurface* accessibilityBanner() const { return accessibilityBanner_; }
    DashboardLiveCameraCard* liveCameraCard() const { return liveCameraCard_; }
    DashboardSensitivityCard* sensitivityCard() const { return sensitivityCard_; }
    DashboardPointerCard* pointerCard() const { return pointerCard_; }
    DashboardPracticePadCard* practicePadCard() const { return practicePadCard_; }
    DashboardMetricsRow* metricsRow() const { return metricsRow_; }
    DashboardQuickActionsCard* quickActionsCard() const { return quickActionsCard_; }

private:
    QWidget* headerBar(QWidget* parent);
    QWidget* masterHeroCard(QWidget* parent);
    CardSurface* updateAvailableBanner(QWidget* parent);
    CardSurface* permissionBanner(const QString& title, const QString& message, const QString& buttonText,
                                  std::function<void()> action, QWidget* parent);
    CardSurface* accessibilityPermissionBanner(QWidget* parent);
    void requestCameraAccess();
    void installOfferedUpdate();

    void refreshStatusPill();
    void refreshHeroCard();
    void refreshUpdateBanner();
    void refreshPermissionBanners();

    QPointer<AppLifecycleManager> appState_;
    ScreenServices& services_;

    Pill* statusPill_ = nullptr;
    TitleStack* heroTitle_ = nullptr;
    PlainButton* startStopButton_ = nullptr;
    ToggleSwitch* trackingSwitch_ = nullptr;
    QWidget* heroDetails_ = nullptr;
    PlainButton* pauseButton_ = nullptr;
    QLabel* profileLabel_ = nullptr;
    CardSurface* updateBanner_ = nullptr;
    TitleStack* updateText_ = nullptr;
    PlainButton* installButton_ = nullptr;
    /// The release the update banner offers (the one its install button hands over).
    std::optional<ReleaseManifest> offeredRelease_;
    CardSurface* cameraBanner_ = nullptr;
    CardSurface* accessibilityBanner_ = nullptr;
    DashboardLiveCameraCard* liveCameraCard_ = nullptr;
    DashboardSensitivityCard* sensitivityCard_ = nullptr;
    DashboardPointerCard* pointerCard_ = nullptr;
    DashboardPracticePadCard* practicePadCard_ = nullptr;
    DashboardMetricsRow* metricsRow_ = nullptr;
    DashboardQuickActionsCard* quickActionsCard_ = nullptr;
};

}  // namespace vanto
