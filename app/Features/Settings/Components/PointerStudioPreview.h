#pragma once

#include <functional>

#include "Features/Common/CardSurface.h"

namespace vanto {

class AppLifecycleManager;
class PlainButton;
class PointerOverlayView;
class PointerViewModel;

/// The live preview at the head of the Pointer tab: the pointer drawn with the floating pointer's
/// own drawing, from the published pointer settings (switched on or not), on a small dark stage,
/// and a button that plays the pinch and click animation. It owns its pointer model, never shows
/// live gestures and never writes or saves a setting.
class PointerStudioPreview : public CardSurface {
    Q_OBJECT
public:
    /// How long the simulated pinch holds before the pointer springs back.
    static constexpr int kReleaseDelayMs = 220;
    static constexpr int kStageHeightPixels = 150;

    /// Runs `task` on the main thread `delayMs` later, unless `context` is gone by then.
    using Scheduler = std::function<void(int delayMs, QObject* context, std::function<void()> task)>;

    /// `schedule` defaults to the main event loop's timers (tests pass their own).
    explicit PointerStudioPreview(AppLifecycleManager& appState, QWidget* parent = nullptr, Scheduler schedule = {});
    ~PointerStudioPreview() override;

    PointerViewModel& model() const { return *model_; }
    PointerOverlayView* pointerView() const { return pointerView_; }
    QWidget* stage() const { return stage_; }
    PlainButton* simulateButton() const { return simulateButton_; }

    /// What the button does: pinch, ripple, and release `kReleaseDelayMs` later.
    void simulateClickAndPinch();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void copySettings();

    AppLifecycleManager& appState_;
    Scheduler schedule_;
    PointerViewModel* model_;
    QWidget* stage_;
    PointerOverlayView* pointerView_;
    PlainButton* simulateButton_;
};

}  // namespace vanto
