#include "Features/Pointer/PointerOverlayController.h"

#include <cmath>

#include <QRegion>

#include "Features/Pointer/PointerOverlayView.h"
#include "Features/Pointer/PointerViewModel.h"
#include "Platform/X11Session.h"

namespace vanto {

PointerOverlayContainerView::PointerOverlayContainerView(PointerViewModel& model, QWidget* parent)
    : QWidget(parent), pointerView_(new PointerOverlayView(model, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&model, &PointerViewModel::settingsChanged, this, &PointerOverlayContainerView::centrePointer);
    centrePointer();
}

void PointerOverlayContainerView::resizeEvent(QResizeEvent*) { centrePointer(); }

void PointerOverlayContainerView::centrePointer() {
    const QSize pointer = pointerView_->size();
    pointerView_->move((width() - pointer.width()) / 2, (height() - pointer.height()) / 2);
}

PointerOverlayController& PointerOverlayController::shared() {
    static PointerOverlayController* controller = new PointerOverlayController();
    return *controller;
}

PointerOverlayController::PointerOverlayController() : model_(std::make_unique<PointerViewModel>()) {
    setUpPanel();
}

PointerOverlayController::~PointerOverlayController() = default;

void PointerOverlayController::setUpPanel() {
    panel_ = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                    Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                                                    Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint);
    panel_->setObjectName("PointerOverlayPanel");
    panel_->setAttribute(Qt::WA_TranslucentBackground);
    panel_->setAttribute(Qt::WA_ShowWithoutActivating);
    panel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel_->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    panel_->setFixedSize(kPanelSidePixels, kPanelSidePixels);
    panel_->move(0, 0);
    hostingView_ = new PointerOverlayContainerView(*model_, panel_.get());
    hostingView_->setGeometry(panel_->rect());
    compositing_ = x11::hasCompositor(x11::applicationDisplay());
    if (!compositing_) {
        // Without a compositor translucent pixels are not blended: cut the window to the pointer.
        connect(model_.get(), &PointerViewModel::settingsChanged, this, &PointerOverlayController::updateShape);
        connect(model_.get(), &PointerViewModel::rippleChanged, this, &PointerOverlayController::updateShape);
        connect(model_.get(), &PointerViewModel::isPinchedChanged, this, &PointerOverlayController::updateShape);
        updateShape();
    }
}

void PointerOverlayController::updateShape() {
    const PointerSettings& settings = model_->settings();
    double diameter = settings.size * 1.4 + 12;  // the widest figure, the halo, with its blur
    if (settings.showClickRipple && model_->rippleOpacity() > 0) {
        diameter = std::max(diameter, settings.size * model_->rippleScale() + 4);
    }
    diameter = std::min<double>(diameter, kPanelSidePixels);
    const int side = static_cast<int>(std::ceil(diameter));
    const int origin = (kPanelSidePixels - side) / 2;
    panel_->setMask(QRegion(origin, origin, side, side, QRegion::Ellipse));
}

void PointerOverlayController::update(Point cursorPoint, const RecognizedGestureState& gesture,
                                      const PointerSettings& settings, bool isTrackingActive) {
    if (!settings.isEnabled || !isTrackingActive) {
        hide();
        return;
    }
    model_->setSettings(settings);
    model_->setActiveGesture(gesture);
    model_->setIsPinched(is<gesture::PinchPending>(gesture) || is<gesture::Dragging>(gesture) ||
                         is<gesture::Zooming>(gesture));
    if (is<gesture::LeftClicked>(gesture)) model_->triggerRipple();
    if (!panel_) return;
    const int half = kPanelSidePixels / 2;
    panel_->move(static_cast<int>(std::lround(cursorPoint.x)) - half, static_cast<int>(std::lround(cursorPoint.y)) - half);
    if (!panel_->isVisible()) {
        panel_->show();
        if (Display* display = x11::applicationDisplay()) x11::clearInputShape(display, panel_->winId());
    }
    // The window manager does not stack this unmanaged window: keep it above windows raised since.
    panel_->raise();
}

void PointerOverlayController::hide() {
    if (panel_ && panel_->isVisible()) panel_->hide();
}

}  // namespace vanto
