/*
 * Keeps a small frameless, always-on-top, click-through window centred on the hand-driven cursor,
 * with the pointer drawing centred inside it. Each camera-frame call to update hands only changed
 * settings, gesture and pinch state to the PointerViewModel, starts the ripple on a left click,
 * then moves the panel so its middle sits on the cursor's global position. Before each show the
 * panel checks whether its window blends translucent pixels. If it does not, the view draws solid
 * and the window's mask is recut from the drawing whenever settings, the ripple or the pinch
 * spring change it. The model must exist before setUpPanel, since the container view and its
 * connections take it by reference.
 */
#include "Features/Pointer/PointerOverlayController.h"

#include <cmath>

#include <QBitmap>
#include <QRegion>
#include <QWindow>

#include "Features/Pointer/PointerOverlayView.h"
#include "Features/Pointer/PointerViewModel.h"
#include "Platform/X11Session.h"

namespace vanto {

// The pointer view is built in the initializer list, so its own settingsChanged handler (which
// resizes it) is connected before the one below. Qt runs them in connection order, so centring
// sees the new size.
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
    // In a 160-pixel container, pointer size 40 gives a 100-pixel view placed at (30, 30). A view
    // larger than the container gets a negative offset and reaches past its edges.
    pointerView_->move((width() - pointer.width()) / 2, (height() - pointer.height()) / 2);
}

PointerOverlayController& PointerOverlayController::shared() {
    static PointerOverlayController* controller = new PointerOverlayController();
    return *controller;
}

namespace {

// Without an X11 display the probe answers yes. On X11 it needs a running compositor and a native
// window whose format has alpha, and a panel without a window handle counts as opaque.
bool windowShowsTranslucency(QWidget& panel) {
    Display* display = x11::applicationDisplay();
    if (!display) return true;  // Wayland always composites
    const QWindow* window = panel.windowHandle();
    return x11::hasCompositor(display) && window && window->format().hasAlpha();
}

}  // namespace

// An empty std::function for either argument falls back to the desktop's current geometry or to
// the X11 probe.
PointerOverlayController::PointerOverlayController(GeometryProvider geometry, TranslucencyProbe translucency)
    : geometry_(geometry ? std::move(geometry) : GeometryProvider(&DesktopGeometry::current)),
      translucency_(translucency ? std::move(translucency) : TranslucencyProbe(&windowShowsTranslucency)),
      model_(std::make_unique<PointerViewModel>()) {
    setUpPanel();
}

PointerOverlayController::~PointerOverlayController() = default;

void PointerOverlayController::setUpPanel() {
    // The panel is a parentless top-level window owned by panel_. The container is its Qt child,
    // so hostingView_ is a non-owning pointer freed with the panel.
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
    hostingView_->centrePointer();  // the window's shape is cut from where the drawing sits
    // While the pointer is drawn solid, the window's shape follows everything that changes it.
    PointerOverlayView& view = hostingView_->pointerView();
    // Each trigger reshapes only in solid rendering, since translucent windows keep no mask.
    const auto reshape = [this] {
        if (solid_) updateShape();
    };
    connect(model_.get(), &PointerViewModel::settingsChanged, this, reshape);
    connect(model_.get(), &PointerViewModel::rippleChanged, this, reshape);
    connect(&view.pinchAnimation(), &QVariantAnimation::valueChanged, this, reshape);
    chooseRendering();
}

void PointerOverlayController::chooseRendering() {
    panel_->winId();  // the native window, whose format tells whether it has an alpha channel
    solid_ = !translucency_(*panel_);
    hostingView_->pointerView().setRendering(solid_ ? PointerOverlayView::Rendering::solid
                                                    : PointerOverlayView::Rendering::translucent);
    if (solid_) updateShape();
    else panel_->clearMask();
}

void PointerOverlayController::updateShape() {
    // The window is cut to exactly the pixels of the solid drawing.
    PointerOverlayView& view = hostingView_->pointerView();
    // The solid figure is fully opaque or empty, so the threshold alpha mask keeps exactly the
    // drawn pixels. The region is in view coordinates and is shifted by the view's offset in the
    // panel, for example (30, 30).
    QRegion shape(QBitmap::fromImage(view.solidFigure().createAlphaMask(Qt::ThresholdAlphaDither)));
    shape.translate(view.mapTo(panel_.get(), QPoint(0, 0)));
    panel_->setMask(shape);
}

void PointerOverlayController::update(ScreenPoint cursorPoint, const RecognizedGestureState& gesture,
                                      const PointerSettings& settings, bool isTrackingActive) {
    if (!settings.isEnabled || !isTrackingActive) {
        hide();
        return;
    }
    // Called on every camera frame: only what changed is handed on, since a new look reshapes
    // and repaints the panel.
    if (!(model_->settings() == settings)) model_->setSettings(settings);
    if (!(model_->activeGesture() == gesture)) model_->setActiveGesture(gesture);
    // Pending pinch, dragging and zooming all draw the contracted pointer, and any other gesture
    // releases it.
    const bool pinched =
        is<gesture::PinchPending>(gesture) || is<gesture::Dragging>(gesture) || is<gesture::Zooming>(gesture);
    if (model_->isPinched() != pinched) model_->setIsPinched(pinched);
    // Runs on each frame whose gesture is LeftClicked, and each call restarts the ripple from its
    // beginning.
    if (is<gesture::LeftClicked>(gesture)) model_->triggerRipple();
    if (!panel_) return;
    const QPointF centre = geometry_().toGlobal(cursorPoint);
    const int half = kPanelSidePixels / 2;
    // Half the 160-pixel side is 80: a cursor at global (500.4, 300.6) rounds to (500, 301) and
    // puts the panel's top left at (420, 221).
    panel_->move(qRound(centre.x()) - half, qRound(centre.y()) - half);
    if (!panel_->isVisible()) {
        chooseRendering();  // a compositor may have started or stopped since
        panel_->show();
        // Only where an X11 display exists, the panel's input shape is cleared through the
        // platform helper, using the native window id available after show.
        if (Display* display = x11::applicationDisplay()) x11::clearInputShape(display, panel_->winId());
    }
    // The window manager does not stack this unmanaged window: keep it above windows raised since.
    panel_->raise();
}

void PointerOverlayController::hide() {
    if (panel_ && panel_->isVisible()) panel_->hide();
}

}  // namespace vanto
