/*
 * Owns the tray icon and its popup. `setupStatusItem` creates the item and tints its glyph from
 * the tray panel's colours, rechecked on a timer and on application palette changes. It then
 * builds the popup, whose two callbacks close the popup before running. Tray activations toggle
 * the popup. Because a press outside a Qt::Popup closes it before the tray sees the click, the
 * popup records that close time in `sinceClosed_`. `togglePopover` ignores an activation within
 * 250 ms of such a close.
 */
#include "MenuBar/MenuBarController.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/ApplicationIcon.h"
#include "Features/Common/Color.h"
#include "Features/Common/SymbolIcon.h"
#include "MenuBar/MenuBarPopoverView.h"
#include "Platform/X11Session.h"

namespace vanto {

namespace {

/// A click on the tray item closes the open popup before the item sees it; within this time the
/// item's activation counts as that same click.
constexpr qint64 kReopenGuardMs = 250;
// The gap between the tray item and the popup's nearer edge.
constexpr int kGapPixels = 4;

/// The popup that holds the popover content; it remembers when it closed.
class PopoverWindow : public QWidget {
public:
    explicit PopoverWindow(QElapsedTimer& sinceClosed)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), sinceClosed_(sinceClosed) {}

protected:
    void hideEvent(QHideEvent* event) override {
        // Closed by a press outside it: that press may be the one on the tray item.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) sinceClosed_.restart();
        else sinceClosed_.invalidate();
        QWidget::hideEvent(event);
    }

private:
    QElapsedTimer& sinceClosed_;
};

}  // namespace

MenuBarController& MenuBarController::shared() {
    // Created on first use and never destroyed.
    static MenuBarController* controller = new MenuBarController();
    return *controller;
}

MenuBarController::MenuBarController() = default;
MenuBarController::~MenuBarController() = default;

void MenuBarController::setupStatusItem(AppLifecycleManager& appState, std::function<void()> onOpenDashboard,
                                        std::function<void()> onOpenCalibration) {
    statusItem_ = std::make_unique<QSystemTrayIcon>();
    refreshIcon();
    // The panel's colours can change (a new theme, a tray started later): look again now and then.
    panelCheck_.setInterval(kPanelCheckIntervalMs);
    connect(&panelCheck_, &QTimer::timeout, this, &MenuBarController::refreshIcon);
    panelCheck_.start();
    // Filters application events so a palette change can retint the glyph without waiting for the
    // timer.
    QCoreApplication::instance()->installEventFilter(this);
    statusItem_->setToolTip("Vanto");
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only Trigger and DoubleClick toggle the popup; other activation reasons are ignored.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) togglePopover();
    });

    // The QPointer check lets a callback still run if the controller is gone; otherwise the popup
    // closes first, then the callback runs.
    auto wrap = [self = QPointer<MenuBarController>(this)](std::function<void()> callback) {
        return [self, callback = std::move(callback)] {
            if (self && self->popover_) self->closePopover();
            if (callback) callback();
        };
    };

    // The popup gets the controller's timer by reference, so its hideEvent and `togglePopover`
    // share one close time.
    popover_ = std::make_unique<PopoverWindow>(sinceClosed_);
    popover_->setObjectName("MenuBarPopover");
    auto* layout = new QVBoxLayout(popover_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    popoverView_ = new MenuBarPopoverView(appState, wrap(std::move(onOpenDashboard)),
                                          wrap(std::move(onOpenCalibration)), popover_.get());
    layout->addWidget(popoverView_);
    popover_->setFixedWidth(kPopoverWidthPixels);
    popover_->setMinimumHeight(kPopoverHeightPixels);
    popoverView_->fitWindow();

    statusItem_->show();
}

PanelColours MenuBarController::panelColours() {
    PanelColours panel;
    const auto colour = [](const std::optional<x11::Rgb>& rgb) -> std::optional<QColor> {
        if (!rgb) return std::nullopt;
        return QColor(rgb->red, rgb->green, rgb->blue);
    };
    if (Display* display = x11::applicationDisplay()) {
        panel.foreground = colour(x11::systemTrayForeground(display));
        // The background is asked for only when no foreground colour is known.
        if (!panel.foreground) panel.background = colour(x11::systemTrayBackground(display));
    }
    return panel;
}

void MenuBarController::refreshIcon() {
    if (!statusItem_) return;
    const QColor tint = TrayIconTint::choose(panelColours(), QGuiApplication::palette());
    // On the first call the icon is null, so a glyph is always set then; after that it is redrawn
    // only when the tint changes.
    if (tint == iconTint_ && !statusItem_->icon().isNull()) return;
    iconTint_ = tint;
    statusItem_->setIcon(namedIcon(kApplicationIconName, SymbolIcon::icon(kIconSymbol, tint, kIconSizePixels)));
}

bool MenuBarController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) refreshIcon();
    return QObject::eventFilter(watched, event);
}

void MenuBarController::togglePopover() {
    if (!statusItem_ || !popover_) return;
    if (popover_->isVisible()) {
        closePopover();
        // Invalidated after a close by toggling, so the next activation is not swallowed by the
        // guard.
        sinceClosed_.invalidate();
        return;
    }
    // If a press outside closed the popup at t=0 and this activation arrives at t=40 ms, 40 < 250,
    // so the popup stays closed instead of reopening.
    if (sinceClosed_.isValid() && sinceClosed_.elapsed() < kReopenGuardMs) return;
    showPopover();
}

void MenuBarController::closePopover() {
    if (popover_ && popover_->isVisible()) popover_->close();
}

QPoint MenuBarController::popoverPosition() const {
    const QRect item = statusItem_ ? statusItem_->geometry() : QRect();
    // Anchors at the cursor when the tray reports no valid geometry.
    const QPoint anchor = item.isValid() ? item.center() : QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QSize size = popover_->size();
    int x = anchor.x() - size.width() / 2;
    // Below the item when it sits in the upper half of the screen, above it otherwise.
    int y = item.isValid() ? item.bottom() + kGapPixels : anchor.y() + kGapPixels;
    // On a 1080-pixel-high area with center y 540, an anchor at y 1060 puts the popup above the
    // item: y = top − 4 − height.
    if (anchor.y() > area.center().y()) y = (item.isValid() ? item.top() : anchor.y()) - kGapPixels - size.height();
    // The std::max keeps clamp's upper bound at least its lower bound when the popup is wider than
    // the area. For a 0–1919 area and a 280-pixel popup, x is capped at 1639.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - size.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - size.height()));
    return {x, y};
}

void MenuBarController::showPopover() {
    // Content is refreshed and the window refitted before positioning, because `popoverPosition`
    // uses the popup's current size.
    popoverView_->refresh();
    popoverView_->fitWindow();
    popover_->move(popoverPosition());
    popover_->show();
    popover_->raise();
    popover_->activateWindow();
    popoverView_->setFocus();
}

}  // namespace vanto
