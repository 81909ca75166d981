#pragma once

#include <optional>
#include <vector>

#include <QLineF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QLabel;
class QPainter;

#include "Configuration/VantoSettings.h"
#include "Features/CameraPreview/SkeletonPicture.h"
#include "Vision/HandLandmark.h"

namespace vanto {

class AppLifecycleManager;

/// The "Hand Pose Skeleton" panel of the main window: the tracked hand's skeleton as the engine
/// saw it in the last frame (not mirrored), over a faint backdrop with the active region's
/// dashed outline. Redraws whenever the state object publishes a hand or settings.
class CameraPreviewView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCanvasHeightPixels = 240;

    explicit CameraPreviewView(AppLifecycleManager& appState, QWidget* parent = nullptr);

    /// Where a joint at normalized (x, y) (origin bottom left) is drawn on a canvas of that size.
    static QPointF jointPosition(const HandJoint& joint, QSizeF canvas);
    /// The bone segments of the skeleton: within each finger chain and the palm line, every present
    /// joint is joined to the last present joint before it.
    static std::vector<QLineF> boneSegments(const HandSkeleton& skeleton, QSizeF canvas);
    /// The active region's outline on a canvas of that size.
    static QRectF activeRegionRect(const VantoSettings& settings, QSizeF canvas);
    /// Dot colour: green above confidence 0.7, orange otherwise.
    static QColor jointColor(const HandJoint& joint);

    /// The skeleton as the panel draws it: dark square-ended bones, a dot on every joint.
    static SkeletonShapes skeletonShapes(const HandSkeleton& hand, QSizeF canvas);

    /// Draws the second row: backdrop, region outline, then the skeleton (with `skeleton`) or the
    /// placeholder text.
    static void paintCanvas(QPainter& painter, SkeletonPicture& skeleton, QSizeF canvas, const VantoSettings& settings,
                            const std::optional<HandSkeleton>& hand);

    QWidget* canvas() const { return canvas_; }

private:
    void refresh();

    QPointer<AppLifecycleManager> appState_;
    QLabel* statusLabel_ = nullptr;
    QWidget* canvas_ = nullptr;
};

}  // namespace vanto
