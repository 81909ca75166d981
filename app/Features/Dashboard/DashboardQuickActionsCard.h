#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace vanto {

class AppLifecycleManager;
class PlainButton;
class ScreenServices;

/// The row of quick actions at the foot of the dashboard: open the calibration wizard, show or
/// hide the main window's camera preview, and reset the pointer smoothing.
class DashboardQuickActionsCard : public QWidget {
    Q_OBJECT
public:
    DashboardQuickActionsCard(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);

    // Parts, for tests.
    PlainButton* calibrateButton() const { return calibrate_; }
    PlainButton* cameraSkeletonButton() const { return cameraSkeleton_; }
    PlainButton* resetSmoothingButton() const { return resetSmoothing_; }

private:
    PlainButton* actionButton(const QString& title, const char* icon, std::function<void()> action);

    QPointer<AppLifecycleManager> appState_;
    ScreenServices& services_;
    PlainButton* calibrate_ = nullptr;
    PlainButton* cameraSkeleton_ = nullptr;
    PlainButton* resetSmoothing_ = nullptr;
};

}  // namespace vanto
