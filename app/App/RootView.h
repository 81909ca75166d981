#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "App/NavigationSection.h"
#include "Features/Common/Binding.h"

class QLabel;
class QListWidget;

namespace vanto {

class AppLifecycleManager;
class CameraPreviewView;
class ScreenServices;
class FloatingAppSwitcherView;

/// The main window's content: the sidebar of sections with its status footer, the detail pane
/// of the chosen section, the onboarding and calibration sheets, and two overlays (the camera
/// preview panel at the bottom right and the application switcher over a dimmed backdrop).
class RootView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidthPixels = 840;
    static constexpr int kMinimumHeightPixels = 580;
    static constexpr int kSidebarMinimumWidthPixels = 200;
    static constexpr int kCameraPreviewWidthPixels = 300;
    static constexpr int kOverlayPaddingPixels = 24;

    /// The screens it hosts reach the engine's services and the updater through `services`
    /// (the application's own unless tests give others).
    explicit RootView(AppLifecycleManager& appState, QWidget* parent = nullptr);
    RootView(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);
    ~RootView() override;

    // Parts, for tests.
    QListWidget* sectionList() const { return sectionList_; }
    QWidget* detailView() const { return detailView_; }
    QLabel* footerLabel() const { return footerLabel_; }
    QWidget* footerDot() const { return footerDot_; }
    CameraPreviewView* cameraPreview() const { return cameraPreview_; }
    /// The dimmed backdrop that holds the switcher while it is shown; null otherwise.
    QWidget* switcherOverlay() const { return switcherOverlay_; }
    FloatingAppSwitcherView* switcher() const { return switcher_; }
    QDialog* onboardingSheet() const { return onboardingSheet_; }
    QDialog* calibrationSheet() const { return calibrationSheet_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeSidebar();
    QWidget* makeFooter(QWidget* parent);
    void showSection(NavigationSection section);
    void refreshFooter();
    void refreshCameraPreview();
    void refreshSwitcher();
    void refreshSheets();
    using SheetContent = QWidget* (*)(AppLifecycleManager&, ScreenServices&, Binding<bool>, QWidget*);
    /// A new window-modal dialog around new content, bound to the flag that presents it.
    QDialog* presentSheet(const QString& title, bool (AppLifecycleManager::*flag)() const,
                          void (AppLifecycleManager::*setFlag)(bool), SheetContent makeContent);
    static void dismissSheet(QPointer<QDialog>& sheet);
    void placeOverlays();

    QPointer<AppLifecycleManager> appState_;
    ScreenServices& services_;
    QListWidget* sectionList_ = nullptr;
    QWidget* detailPane_ = nullptr;
    QWidget* detailView_ = nullptr;
    NavigationSection shownSection_ = NavigationSection::dashboard;
    QLabel* footerLabel_ = nullptr;
    QWidget* footerDot_ = nullptr;
    CameraPreviewView* cameraPreview_ = nullptr;
    QPointer<QWidget> switcherOverlay_;
    FloatingAppSwitcherView* switcher_ = nullptr;
    QPointer<QDialog> onboardingSheet_;
    QPointer<QDialog> calibrationSheet_;
};

}  // namespace vanto
