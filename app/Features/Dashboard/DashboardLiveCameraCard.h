#pragma once

#include <optional>
#include <vector>

#include <QLineF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include "Features/CameraPreview/CameraVideoFeedView.h"
#include "Features/CameraPreview/SkeletonPicture.h"
#include "Features/Common/CardSurface.h"
#include "Features/Common/ChipPicture.h"
#include "Features/Common/RoundedOutline.h"
#include "Gestures/GestureDefinitions.h"
#include "Vision/HandLandmark.h"

class QLabel;
class QPainter;
class QTimer;

namespace vanto {

class AppLifecycleManager;
class Pill;
class PlainButton;

/// The dashboard's card of what the camera sees and what the engine makes of it: the live,
/// mirrored picture with the tracked hand drawn over it as a skeleton, a reticle on the index
/// fingertip in the pointer's theme colour, and two telemetry pills (inference latency,
/// recognised pose). While tracking is off or camera access is missing, a standby panel with a
/// start button takes the picture's place. It redraws on every frame the state object publishes
/// while it is on screen.
class DashboardLiveCameraCard : public CardSurface {
    Q_OBJECT
public:
    /// The picture area's shape, and the camera's until its first frame has arrived.
    static constexpr double kDefaultFrameAspect = 16.0 / 9.0;
    static constexpr int kFeedMaximumHeightPixels = 320;
    static constexpr double kFeedCornerRadiusPixels = 12;
    /// How long after the last frame with a hand the picture goes back to refreshing by itself.
    static constexpr int kHandFrameTimeoutMs = 100;

    /// `previewFrames` gives the camera's newest frame; by default the shared camera's preview tap.
    explicit DashboardLiveCameraCard(AppLifecycleManager& appState, CameraVideoFeedView::FrameSource previewFrames = {},
                                     QWidget* parent = nullptr);

    /// Where a joint lands in a stack of `stack` size that a picture of `frameAspect` (width over
    /// height) fills, cut equally on both sides and mirrored: x is mirrored and y flipped to a
    /// top-left origin. A stack less than 1 pixel high is treated as 1 high for the shape test.
    static QPointF point(const HandJoint& joint, QSizeF stack, double frameAspect = kDefaultFrameAspect);
    /// The skeleton's bones in that stack.
    static std::vector<QLineF> skeletonSegments(const HandSkeleton& hand, QSizeF stack, double frameAspect);
    /// All the card draws of a hand in that stack: the bones, a dot on every joint, and on the
    /// index fingertip (when held) a reticle ring and dot in `reticle` colour.
    static SkeletonShapes skeletonShapes(const HandSkeleton& hand, QSizeF stack, double frameAspect, QColor reticle);
    /// Joint dots are green above confidence 0.65, orange otherwise.
    static QColor jointColor(const HandJoint& joint);
    /// The latency pill's text ("30 FPS • 12.3 ms").
    static QString latencyText(double inferenceMs);
    /// The pose pill's text: dragging first, then the thumb-middle zoom, else the finger count.
    static QString poseText(const HandSkeleton& hand, const RecognizedGestureState& gesture);

    /// Changes how long the card waits for the next frame with a hand (tests make it long, so
    /// that a slow machine does not count as frames that stopped).
    void setHandFrameTimeout(int milliseconds);

    // What the card shows, for tests.
    /// The aspect of the frames the camera delivers (16:9 until the first one).
    double frameAspect() const;
    /// The live picture's (and standby panel's) place in the feed area.
    QRectF stackRect() const;
    bool showsSkeleton() const;
    bool showsReticle() const;
    /// The pills' texts; none for a pill not shown.
    std::optional<QString> latencyPillText() const;
    std::optional<QString> posePillText() const;

    // Parts, for tests.
    Pill* headerTitle() const { return headerTitle_; }
    QLabel* handStatus() const { return handStatus_; }
    QWidget* feedArea() const { return feedArea_; }
    CameraVideoFeedView* feed() const { return feed_; }
    QWidget* standbyPanel() const { return standbyPanel_; }
    PlainButton* standbyButton() const { return standbyButton_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void refreshPicture();
    void refreshHandStatus();
    void updateOverlayOnPicture();
    void startFromStandby();
    void paintOverlay(QPainter& painter);
    bool isTrackingEnabled() const;

    QPointer<AppLifecycleManager> appState_;
    Pill* headerTitle_ = nullptr;
    QLabel* handStatus_ = nullptr;
    QWidget* feedArea_ = nullptr;
    CameraVideoFeedView* feed_ = nullptr;
    QWidget* standbyPanel_ = nullptr;
    PlainButton* standbyButton_ = nullptr;
    QWidget* overlay_ = nullptr;
    SkeletonPicture skeleton_;
    /// The feed area's hairline outline, drawn over the picture.
    RoundedOutline outline_;
    /// The latency and pose pills, drawn anew only when their text changes.
    ChipPicture latencyPill_;
    ChipPicture posePill_;
    /// Runs out when hand frames stop coming; the picture then refreshes by itself again.
    QTimer* handFrameWatch_ = nullptr;
    /// Between a show and a hide event (minimizing the window sends a hide event too).
    bool onScreen_ = false;
};

}  // namespace vanto
