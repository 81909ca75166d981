#pragma once

#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

namespace vanto {

class AppLifecycleManager;
class MenuBarPopoverView;

/// The application's tray item and the popover it opens: a click on the item shows the quick
/// control panel next to it, a second click (or a click anywhere else) closes it. Main thread only.
class MenuBarController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPopoverWidthPixels = 280;
    static constexpr int kPopoverHeightPixels = 320;

    static MenuBarController& shared();

    MenuBarController();
    ~MenuBarController() override;

    /// Creates the tray item and the popover; the two callbacks run after the popover closed.
    void setupStatusItem(AppLifecycleManager& appState, std::function<void()> onOpenDashboard,
                         std::function<void()> onOpenCalibration);
    /// The tray item's action: shows the popover when hidden, closes it when shown.
    void togglePopover();

    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    /// The popover window (a frameless popup) and its content.
    QWidget* popover() const { return popover_.get(); }
    MenuBarPopoverView* popoverView() const { return popoverView_; }

private:
    void showPopover();
    void closePopover();
    QPoint popoverPosition() const;

    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<QWidget> popover_;
    MenuBarPopoverView* popoverView_ = nullptr;
    /// When a press outside closed the popup; if that press was on the tray item it must not reopen it.
    QElapsedTimer sinceClosed_;
};

}  // namespace vanto
