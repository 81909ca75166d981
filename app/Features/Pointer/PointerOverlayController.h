#pragma once

#include <memory>

#include <QObject>
#include <QWidget>

#include "Configuration/PointerSettings.h"
#include "Gestures/GestureDefinitions.h"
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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void centrePointer();
    PointerOverlayView* pointerView_;
};

/// Owner of the floating pointer panel: a small frameless window above every other window that
/// follows the cursor the hand drives and lets every click through. Only the coordinator moves,
/// shows or hides it. Main thread only.
class PointerOverlayController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPanelSidePixels = 160;

    /// The one controller, created with its (hidden) panel on first use.
    static PointerOverlayController& shared();

    PointerOverlayController();
    ~PointerOverlayController() override;

    /// Shows the pointer for one cursor update. `cursorPoint` is in global screen coordinates (top
    /// left origin); `isTrackingActive` is true when tracking is on and not paused. With the
    /// pointer disabled or tracking inactive the panel is hidden and the model left alone;
    /// otherwise the model takes the settings, gesture and pinch state (a left click starts the
    /// ripple) and the panel is centred on the cursor and shown.
    void update(Point cursorPoint, const RecognizedGestureState& gesture, const PointerSettings& settings,
                bool isTrackingActive);
    /// Hides the panel; it keeps its place.
    void hide();

    PointerViewModel& model() { return *model_; }
    /// The panel window and its content view.
    QWidget* panel() { return panel_.get(); }
    PointerOverlayContainerView* hostingView() { return hostingView_; }

private:
    void setUpPanel();
    void updateShape();

    std::unique_ptr<PointerViewModel> model_;
    std::unique_ptr<QWidget> panel_;
    PointerOverlayContainerView* hostingView_ = nullptr;
    bool compositing_ = true;
};

}  // namespace vanto
