#pragma once

#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "MenuBar/TrayIconTint.h"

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
    /// The tray item's glyph, drawn in one colour (see `TrayIconTint`).
    static constexpr const char* kIconSymbol = "hand.point.up.left";
    static constexpr int kIconSizePixels = 22;
    /// How often the panel's colours are looked at again.
    static constexpr int kPanelCheckIntervalMs = 5000;

    static MenuBarController& shared();

    MenuBarController();
    ~MenuBarController() override;

    /// Creates the tray item and the popover; the two callbacks run after the popover closed.
    void setupStatusItem(AppLifecycleManager& appState, std::function<void()> onOpenDashboard,
                         std::function<void()> onOpenCalibration);
    /// The tray item's action: shows the popover when hidden, closes it when shown.
    void togglePopover();

    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    /// The colour the tray item's glyph is drawn in now.
    QColor iconTint() const { return iconTint_; }
    /// Draws the glyph again when the panel's colours call for another tint.
    void refreshIcon();
    /// What the X11 system tray tells of its panel (nothing outside X11).
    static PanelColours panelColours();
    /// The popover window (a frameless popup) and its content.
    QWidget* popover() const { return popover_.get(); }
    MenuBarPopoverView* popoverView() const { return popoverView_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPopover();
    void closePopover();
    QPoint popoverPosition() const;

    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<QWidget> popover_;
    MenuBarPopoverView* popoverView_ = nullptr;
    /// When a press outside closed the popup; if that press was on the tray item it must not reopen it.
    QElapsedTimer sinceClosed_;
    QColor iconTint_;
    QTimer panelCheck_;
};

}  // namespace vanto
