/*
 * Shows the hand-tracking preview card: a title, a tracked/no-hand status and a canvas that paints
 * the active camera region and the primary hand's skeleton. The view refreshes on each hand or
 * settings change from AppLifecycleManager, updating the status label and scheduling a canvas
 * repaint. Painting goes through static helpers that map normalized joint coordinates and settings
 * fractions onto the canvas size, so the helpers can be called without a widget.
 */
#include "Features/CameraPreview/CameraPreviewView.h"

#include <optional>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/CameraPreview/HandSkeletonDrawing.h"
#include "Features/Common/Color.h"
#include "Features/Common/Fonts.h"

namespace vanto {

namespace {

// Sizes in pixels: joint dots get radius 3, half this diameter, and bones are drawn 2 wide.
constexpr double kJointDotDiameter = 6;
constexpr double kBoneWidth = 2;
constexpr float kConfidentJoint = 0.7f;
constexpr double kCornerRadius = 12;

/// The second row: backdrop, region outline and either the skeleton or the placeholder text.
class SkeletonCanvas : public QWidget {
public:
    // Holds its own QPointer, so a paint that arrives after the application state is destroyed
    // draws nothing.
    SkeletonCanvas(QPointer<AppLifecycleManager> appState, QWidget* parent)
        : QWidget(parent), appState_(std::move(appState)) {
        setFixedHeight(CameraPreviewView::kCanvasHeightPixels);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!appState_) return;
        QPainter painter(this);
        CameraPreviewView::paintCanvas(painter, skeleton_, size(), appState_->settings(), appState_->primaryHand());
    }

private:
    QPointer<AppLifecycleManager> appState_;
    // Passed by reference to every paint, so the same picture object persists across this canvas's
    // repaints.
    SkeletonPicture skeleton_;
};

}  // namespace

CameraPreviewView::CameraPreviewView(AppLifecycleManager& appState, QWidget* parent)
    : QWidget(parent), appState_(&appState) {
    setObjectName("CameraPreviewView");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#CameraPreviewView { background: white; border: 1px solid #EAEAEA; border-radius: 16px; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout();
    auto* titleLabel = new QLabel("Hand Pose Skeleton", this);
    titleLabel->setFont(Fonts::system(14, QFont::DemiBold));
    header->addWidget(titleLabel);
    header->addStretch();
    statusLabel_ = new QLabel(this);
    statusLabel_->setFont(Fonts::system(12, QFont::Medium));
    header->addWidget(statusLabel_);
    layout->addLayout(header);
    canvas_ = new SkeletonCanvas(appState_, this);
    layout->addWidget(canvas_);

    connect(&appState, &AppLifecycleManager::primaryHandChanged, this, &CameraPreviewView::refresh);
    connect(&appState, &AppLifecycleManager::settingsChanged, this, &CameraPreviewView::refresh);
    refresh();
}

void CameraPreviewView::refresh() {
    if (!appState_) return;
    const bool tracked = appState_->primaryHand().has_value();
    statusLabel_->setText(tracked ? "Tracked" : "No Hand");
    // Runs for every published frame: a new style sheet would restyle the label each time.
    const QString statusStyle = "color: " + (tracked ? Color::systemGreen() : Color::hex("777777")).name() + ";";
    if (statusLabel_->styleSheet() != statusStyle) statusLabel_->setStyleSheet(statusStyle);
    canvas_->update();
}

SkeletonShapes CameraPreviewView::skeletonShapes(const HandSkeleton& hand, QSizeF canvas) {
    SkeletonShapes shapes;
    shapes.bones = boneSegments(hand, canvas);
    shapes.boneColor = Color::hex("171717");
    shapes.boneWidth = kBoneWidth;
    shapes.squareBoneEnds = true;
    // One mark per joint, placed at its canvas position and tinted by its confidence.
    hand.joints.forEach([&](const HandJoint& joint) {
        shapes.marks.push_back({jointPosition(joint, canvas), kJointDotDiameter / 2, 0, jointColor(joint)});
    });
    return shapes;
}

void CameraPreviewView::paintCanvas(QPainter& painter, SkeletonPicture& skeleton, QSizeF canvas,
                                    const VantoSettings& settings, const std::optional<HandSkeleton>& hand) {
    // save and restore leave the caller's painter state as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // The half-pixel inset keeps the 1-pixel border, drawn at the end, inside the canvas.
    frame.addRoundedRect(QRectF(QPointF(0, 0), canvas).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    QColor backdrop = Color::hex("171717");
    // A 4% tint of the dark ink gives a faint backdrop.
    backdrop.setAlphaF(0.04f);
    painter.fillPath(frame, backdrop);

    QPen dashed(Color::hex("BBBBBB"), 1);
    dashed.setDashPattern({4, 4});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    // The dashed active-region outline is drawn before the skeleton, so the skeleton paints over
    // it.
    painter.drawRect(activeRegionRect(settings, canvas));

    if (hand) {
        skeleton.paint(painter, skeletonShapes(*hand, canvas));
    } else {
        painter.setPen(Color::hex("999999"));
        painter.setFont(Fonts::system(13));
        painter.drawText(QRectF(QPointF(0, 0), canvas), Qt::AlignCenter, "Place hand in camera view");
    }
    // The border is painted last so that it stays on top of the skeleton or the placeholder text.
    painter.setPen(QPen(Color::hex("EAEAEA"), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
    painter.restore();
}

QPointF CameraPreviewView::jointPosition(const HandJoint& joint, QSizeF canvas) {
    // x scales directly, while y is flipped so that 0 is the bottom: joint (0.25, 0.8) on a
    // 200x100 canvas lands at (50, 20).
    return {canvas.width() * joint.x, canvas.height() * (1 - joint.y)};
}

std::vector<QLineF> CameraPreviewView::boneSegments(const HandSkeleton& skeleton, QSizeF canvas) {
    return handBoneSegments(skeleton, [canvas](const HandJoint& joint) { return jointPosition(joint, canvas); });
}

QRectF CameraPreviewView::activeRegionRect(const VantoSettings& settings, QSizeF canvas) {
    // Each fraction scales by the matching canvas side: X 0.15, Y 0.2, width 0.7 and height 0.6 on
    // a 400x200 canvas give (60, 40, 280, 120).
    return {canvas.width() * settings.activeRegionX, canvas.height() * settings.activeRegionY,
            canvas.width() * settings.activeRegionWidth, canvas.height() * settings.activeRegionHeight};
}

QColor CameraPreviewView::jointColor(const HandJoint& joint) {
    // The comparison is strict, so a confidence of exactly 0.7 is drawn orange.
    return joint.confidence > kConfidentJoint ? Color::systemGreen() : Color::systemOrange();
}

}  // namespace vanto
