#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QWidget>

#include "Configuration/PointerSettings.h"
#include "Gestures/GestureDefinitions.h"
#include "Platform/DesktopGeometry.h"
#include "Utilities/Geometry.h"

namespace vanto {

class PointerOverlayView;
class PointerViewModel;

/// The content of the pointer panel: the pointer drawing centred in the 160 × 160 panel.
class PointerOverlayContainerView : public QWidget {
    Q_OBJECT
public:
    explicit PointerOverlayContainerView(PointerViewModel& model, QWidget* parent = nullptr);
    PointerOverlayView& pointerView() { return *pointerView_; }
    /// Puts the drawing in the middle. Also for a hidden panel, which gets no resize events.
    void centrePointer();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PointerOverlayView* pointerView_;
};

/// Owner of the floating pointer panel: a small frameless window above every other window that
/// follows the cursor the hand drives and lets every click through. Only the coordinator moves,
/// shows or hides it. Main thread only.
class PointerOverlayController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPanelSidePixels = 160;

    /// The desktop's screens, asked on every cursor update.
    using GeometryProvider = std::function<DesktopGeometry()>;
    /// Whether the panel's window shows translucent pixels blended onto what lies below: a
    /// compositor runs and the window has an alpha channel. Asked whenever the panel is shown.
    using TranslucencyProbe = std::function<bool(QWidget& panel)>;

    /// The one controller, created with its (hidden) panel on first use.
    static PointerOverlayController& shared();

    /// Without arguments: the application's screens, and on X11 the window's alpha channel and
    /// the compositor (every other platform composites).
    explicit PointerOverlayController(GeometryProvider geometry = {}, TranslucencyProbe translucency = {});
    ~PointerOverlayController() override;

    /// Shows the pointer for one cursor update. `cursorPoint` is the engine's screen point (device
    /// pixels from the primary output's top left), placed through `DesktopGeometry`;
    /// `isTrackingActive` is true when tracking is on and not paused. With the pointer disabled or
    /// tracking inactive the panel is hidden and the model left alone; otherwise the model takes
    /// the settings, gesture and pinch state (a left click starts the ripple) and the panel is
    /// centred on the cursor and shown.
    void update(ScreenPoint cursorPoint, const RecognizedGestureState& gesture, const PointerSettings& settings,
                bool isTrackingActive);
    /// Hides the panel; it keeps its place.
    void hide();

    PointerViewModel& model() { return *model_; }
    /// The panel window and its content view.
    QWidget* panel() { return panel_.get(); }
    PointerOverlayContainerView* hostingView() { return hostingView_; }
    /// Whether the pointer is drawn solid, the panel cut to the drawn pixels (no translucency).
    bool drawsSolid() const { return solid_; }

private:
    void setUpPanel();
    void chooseRendering();
    void updateShape();

    GeometryProvider geometry_;
    TranslucencyProbe translucency_;
    std::unique_ptr<PointerViewModel> model_;
    std::unique_ptr<QWidget> panel_;
    PointerOverlayContainerView* hostingView_ = nullptr;
    bool solid_ = false;
};

}  // namespace vanto
