/*
 * Shows the dashboard's live camera card: a header with tracking state and hand status, over a
 * feed area that stacks the camera picture and a standby panel in one centred rectangle. A
 * click-through overlay above them paints the skeleton, the latency and pose pills and the
 * outline. Settings and camera-access signals run `refresh`, hand and gesture signals run
 * `refreshPicture`, and inference time only repaints the overlay. Picture work stops while the
 * card is hidden, and a single-shot timer returns the picture to self-refresh when frames with a
 * hand stop coming.
 */
#include "Features/Dashboard/DashboardLiveCameraCard.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/CameraPreview/HandSkeletonDrawing.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/RoundedOutline.h"
#include "Features/Common/SymbolView.h"
#include "Features/Common/Text.h"

namespace vanto {

namespace {

constexpr double kBackdropOpacity = 0.04;
constexpr double kStandbyFillOpacity = 0.05;
constexpr double kBoneOpacity = 0.85;
constexpr double kBoneWidthPixels = 2;
constexpr double kJointDotDiameterPixels = 6;
// Joints strictly above this confidence get green dots; all others get orange ones.
constexpr float kConfidentJoint = 0.65f;
constexpr double kReticleDiameterPixels = 22;
constexpr double kReticleLineWidthPixels = 2;
constexpr double kReticleDotDiameterPixels = 6;
constexpr double kPillInsetPixels = 10;
constexpr double kPillSpacingPixels = 8;
constexpr double kPillFillOpacity = 0.65;
constexpr int kStandbySymbolPixels = 26;
constexpr int kStandbySpacingPixels = 10;

/// Fills the widget with `color`, its corners rounded like the feed area's; only within `clip`
/// when one is given.
void fillRounded(QWidget& widget, const QColor& color, const QRegion& clip = {}) {
    QPainter painter(&widget);
    // An empty region means no clip, so only a non-empty region limits the fill.
    if (!clip.isEmpty()) painter.setClipRegion(clip);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget.rect()), DashboardLiveCameraCard::kFeedCornerRadiusPixels,
                         DashboardLiveCameraCard::kFeedCornerRadiusPixels);
    painter.fillPath(shape, color);
}

/// The feed area: a light backdrop with rounded corners, as wide as it is offered and 16:9 high
/// up to the card's limit. Its children are the picture stack (placed by the card) and the overlay.
class FeedArea : public QWidget {
public:
    explicit FeedArea(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    /// Called after every change of size, to place the layers.
    void setOnResize(std::function<void()> onResize) { onResize_ = std::move(onResize); }
    /// Where an opaque picture lies over the backdrop just now (the backdrop is not painted there).
    void setPictureCover(std::function<QRegion()> cover) { cover_ = std::move(cover); }

    bool hasHeightForWidth() const override { return true; }
    // Height follows the width at the default frame aspect, capped at the card's maximum, so a
    // wide card stops growing taller.
    int heightForWidth(int width) const override {
        return std::min(DashboardLiveCameraCard::kFeedMaximumHeightPixels,
                        qRound(width / DashboardLiveCameraCard::kDefaultFrameAspect));
    }
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }
    QSize minimumSizeHint() const override { return {160, heightForWidth(160)}; }

    /// The stack's place: the largest 16:9 rectangle that fits, centred.
    QRectF stackRect() const {
        const double a = DashboardLiveCameraCard::kDefaultFrameAspect;
        const double w = width();
        const double h = height();
        // Letterboxes the stack inside the area: a wider area gets the full height centred
        // sideways, any other gets the full width centred vertically. With an aspect of 2, a
        // 1000×400 area gives an 800×400 stack at x 100. A zero height takes the second branch,
        // which avoids dividing by zero.
        if (h > 0 && w / h > a) return {(w - h * a) / 2, 0, h * a, h};
        return {0, (h - w / a) / 2, w, w / a};
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Each frame repaints the picture's place: the backdrop under it is hidden.
        const QRegion exposed = cover_ ? event->region().subtracted(cover_()) : event->region();
        // Paints only where no opaque picture lies; when the cover spans the whole exposed region,
        // nothing is painted.
        if (!exposed.isEmpty()) fillRounded(*this, Color::withOpacity(Qt::black, kBackdropOpacity), exposed);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Runs after the base resize, so the callback reads the new size.
        if (onResize_) onResize_();
    }

private:
    std::function<void()> onResize_;
    std::function<QRegion()> cover_;
};

/// Layers that all fill the widget: each child takes its whole rectangle.
class LayerStack : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Children are placed only here, so each one takes the stack's rectangle at the next
        // resize.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setGeometry(rect());
    }
};

/// A layer that lets every click through and draws what it is told.
class PaintedLayer : public QWidget {
public:
    PaintedLayer(std::function<void(QPainter&)> paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint)) {
        // Mouse events pass through to the feed and the standby button beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

/// The standby panel's faint rounded fill.
class StandbyBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        fillRounded(*this, Color::withOpacity(Color::hex(palette::ink), kStandbyFillOpacity));
    }
};

// The dot is green with tracking on and orange with it off; there is no padding because the title
// sits in the header row.
ChipLook headerTitleLook(bool trackingEnabled) {
    return ChipLook::make(TextStyle::semibold(13), Color::hex(palette::ink))
        .withDot(trackingEnabled ? Color::systemGreen() : Color::systemOrange(), 8)
        .spaced(8)
        .padded(0, 0);
}

ChipLook pillLook(TextStyle style) {
    return ChipLook::make(style, Qt::white, Color::withOpacity(Qt::black, kPillFillOpacity)).rounded(6).padded(8, 4);
}

ChipLook latencyPillLook() { return pillLook(TextStyle::semibold(10).mono()).withDot(Color::systemGreen(), 6).spaced(6); }

}  // namespace

DashboardLiveCameraCard::DashboardLiveCameraCard(AppLifecycleManager& appState,
                                                 CameraVideoFeedView::FrameSource previewFrames, QWidget* parent)
    : CardSurface(16, Qt::white, 14, parent),
      appState_(&appState),
      outline_(Color::hex(palette::hairline), kFeedCornerRadiusPixels) {
    setObjectName("DashboardLiveCameraCard");
    QVBoxLayout* column = this->column(12);

    auto* header = new QWidget(this);
    QHBoxLayout* headerRow = rowLayout(header);
    // Text and look start empty; the `refresh` at the end of the constructor sets them.
    headerTitle_ = new Pill(QString(), headerTitleLook(true), header);
    headerRow->addWidget(headerTitle_);
    headerRow->addStretch();
    handStatus_ = makeText(QString(), TextStyle::medium(11).mono(), Color::hex(palette::secondaryText), header);
    headerRow->addWidget(handStatus_);
    column->addWidget(header);

    auto* area = new FeedArea(this);
    feedArea_ = area;
    auto* stack = new LayerStack(area);
    // Without a frame source, the feed view is built with its own default.
    feed_ = previewFrames ? new CameraVideoFeedView(std::move(previewFrames), stack) : new CameraVideoFeedView(stack);
    feed_->setCornerRadius(kFeedCornerRadiusPixels);

    // The standby panel and the feed share the stack's rectangle, and `refresh` shows exactly one
    // of them.
    auto* standby = new StandbyBackground(stack);
    standbyPanel_ = standby;
    QVBoxLayout* standbyColumn = columnLayout(standby, kStandbySpacingPixels);
    standbyColumn->addStretch();
    standbyColumn->addWidget(new SymbolView("video.slash.fill", Color::hex("999999"), kStandbySymbolPixels, standby),
                             0, Qt::AlignHCenter);
    standbyColumn->addWidget(makeText("Camera tracking is currently offline", TextStyle::medium(12),
                                      Color::hex(palette::secondaryText), standby),
                             0, Qt::AlignHCenter);
    const ChipLook startLook = ChipLook::make(TextStyle::semibold(12), Qt::white, Color::hex(palette::ink))
                                   .withSymbol("play.fill", 11)
                                   .rounded(8)
                                   .padded(16, 8);
    standbyButton_ = new PlainButton("Start Live Camera & Tracking", startLook, [this] { startFromStandby(); }, standby);
    standbyColumn->addWidget(standbyButton_, 0, Qt::AlignHCenter);
    standbyColumn->addStretch();

    // The overlay is a child of the area, not of the stack, so it covers the whole area for the
    // outline; its skeleton and pills are clipped to the stack.
    overlay_ = new PaintedLayer([this](QPainter& painter) { paintOverlay(painter); }, area);
    // Each area resize places the stack at its letterboxed rectangle and stretches the overlay
    // over the whole area.
    area->setOnResize([this, area, stack] {
        stack->setGeometry(area->stackRect().toAlignedRect());
        overlay_->setGeometry(area->rect());
    });
    // Tells the area where not to paint its backdrop. The region is empty while the feed is hidden
    // or has no valid frame size, so the backdrop is then painted everywhere.
    area->setPictureCover([this, stack]() -> QRegion {
        if (!feed_->isVisible() || !feed_->frameSize().isValid()) return {};
        // The picture is opaque but for its rounded corners.
        const QRect place = stack->geometry();
        // Insets each band by one pixel more than the rounded-up corner radius and joins them into
        // a cross that leaves out the four corner squares. With a radius of 10 on a 400×225 place,
        // that is a 378×225 band plus a 400×203 band.
        const int corner = static_cast<int>(std::ceil(kFeedCornerRadiusPixels)) + 1;
        return QRegion(place.adjusted(corner, 0, -corner, 0)) + QRegion(place.adjusted(0, corner, 0, -corner));
    });
    column->addWidget(feedArea_);

    // Settings and camera access can switch between picture and standby, so they take the full
    // refresh.
    connect(&appState, &AppLifecycleManager::settingsChanged, this, &DashboardLiveCameraCard::refresh);
    connect(&appState, &AppLifecycleManager::isCameraAuthorizedChanged, this, &DashboardLiveCameraCard::refresh);
    // Hand and gesture changes keep the layout and only update the picture, the status and the
    // overlay.
    connect(&appState, &AppLifecycleManager::primaryHandChanged, this, &DashboardLiveCameraCard::refreshPicture);
    connect(&appState, &AppLifecycleManager::activeGestureChanged, this, &DashboardLiveCameraCard::refreshPicture);
    // Inference time feeds only the latency pill, so only the overlay repaints.
    connect(&appState, &AppLifecycleManager::currentInferenceMsChanged, this, [this] { updateOverlayOnPicture(); });
    // Restarted on every frame with a hand. When none comes for a whole interval, it fires once
    // and turns the feed's self-refresh back on.
    handFrameWatch_ = new QTimer(this);
    handFrameWatch_->setSingleShot(true);
    handFrameWatch_->setInterval(kHandFrameTimeoutMs);
    connect(handFrameWatch_, &QTimer::timeout, this, [this] { feed_->setAutoRefresh(true); });
    refresh();
}

void DashboardLiveCameraCard::setHandFrameTimeout(int milliseconds) { handFrameWatch_->setInterval(milliseconds); }

// False without an app state, so callers need no null check of their own.
bool DashboardLiveCameraCard::isTrackingEnabled() const { return appState_ && appState_->settings().isTrackingEnabled; }

void DashboardLiveCameraCard::refresh() {
    if (!appState_) return;
    const bool enabled = isTrackingEnabled();
    headerTitle_->setText(enabled ? "Live Camera & Gesture Feed" : "Camera Stream Offline");
    headerTitle_->setLook(headerTitleLook(enabled));
    handStatus_->setVisible(enabled);
    // The picture needs both tracking and camera access; when either is missing, standby shows,
    // and its button handles each case in `startFromStandby`.
    const bool showsPicture = enabled && appState_->isCameraAuthorized();
    feed_->setVisible(showsPicture);
    standbyPanel_->setVisible(!showsPicture);
    refreshHandStatus();
    refreshPicture();
}

void DashboardLiveCameraCard::refreshHandStatus() {
    const bool handPresent = appState_ && appState_->primaryHand().has_value();
    handStatus_->setText(handPresent ? "Hand Locked" : "Searching for Hand...");
    setTextColor(handStatus_, handPresent ? Color::systemGreen() : Color::hex(palette::secondaryText));
}

void DashboardLiveCameraCard::refreshPicture() {
    // Runs for every published frame: the picture catches up with it, and the hand status and
    // overlay follow the new hand. Nothing here changes the card's layout. A card not on screen
    // (window closed or minimized, another page shown) does nothing: it catches up when shown.
    if (!onScreen_) return;
    const bool handPresent = appState_ && appState_->primaryHand().has_value();
    // While frames with a hand arrive, they set the pace: picture and skeleton are drawn together
    // once per frame. Without them the picture refreshes by itself.
    feed_->setAutoRefresh(!handPresent);
    // QTimer::start restarts a running timer, so the watch fires only after a full interval with
    // no hand frame.
    if (handPresent) handFrameWatch_->start();
    // A hidden feed is skipped; a visible one is repainted only when `refreshFrame` returns true.
    if (feed_->isVisible() && feed_->refreshFrame()) feed_->update();
    refreshHandStatus();
    updateOverlayOnPicture();
}

// Repaints only the overlay's part over the stack. Because the overlay covers the area from its
// origin, the stack's rectangle is valid in overlay coordinates.
void DashboardLiveCameraCard::updateOverlayOnPicture() {
    // What a frame changes (skeleton, pills) lies on the picture.
    overlay_->update(stackRect().toAlignedRect());
}

void DashboardLiveCameraCard::startFromStandby() {
    if (!appState_) return;
    // With tracking already on, the panel stands for missing camera access: start the session,
    // which asks for access again, rather than switching tracking off.
    if (appState_->settings().isTrackingEnabled) appState_->startTrackingSession();
    else appState_->toggleTracking();
}

void DashboardLiveCameraCard::showEvent(QShowEvent* event) {
    CardSurface::showEvent(event);
    onScreen_ = true;
    refreshPicture();
}

void DashboardLiveCameraCard::hideEvent(QHideEvent* event) {
    // Also sent when the window is minimized.
    onScreen_ = false;
    // Stopping the watch keeps a hidden card from turning self-refresh back on; `refreshPicture`
    // on the next show restarts it when a hand is present.
    handFrameWatch_->stop();
    CardSurface::hideEvent(event);
}

double DashboardLiveCameraCard::frameAspect() const {
    const QSize frame = feed_->frameSize();
    // A frame size with a zero or negative side falls back to the default aspect, which also keeps
    // the division below away from zero.
    if (frame.isEmpty()) return kDefaultFrameAspect;
    return static_cast<double>(frame.width()) / frame.height();
}

// The constructor always sets `feedArea_` to a FeedArea, so the cast matches its real type.
QRectF DashboardLiveCameraCard::stackRect() const { return static_cast<FeedArea*>(feedArea_)->stackRect(); }

bool DashboardLiveCameraCard::showsSkeleton() const {
    return appState_ && isTrackingEnabled() && appState_->primaryHand().has_value();
}

bool DashboardLiveCameraCard::showsReticle() const {
    // The reticle also needs the index tip among the hand's joints.
    return showsSkeleton() && appState_->primaryHand()->joints.contains(HandJointName::indexTip);
}

std::optional<QString> DashboardLiveCameraCard::latencyPillText() const {
    // The latency pill shows whenever tracking is on, with or without a hand; the pose pill below
    // also needs a hand.
    if (!isTrackingEnabled()) return std::nullopt;
    return latencyText(appState_->currentInferenceMs());
}

std::optional<QString> DashboardLiveCameraCard::posePillText() const {
    if (!appState_ || !appState_->primaryHand()) return std::nullopt;
    if (!isTrackingEnabled()) return std::nullopt;
    return poseText(*appState_->primaryHand(), appState_->activeGesture());
}

// Maps a normalised joint to stack pixels as though the picture covered the stack and were cropped
// centrally; the `1 -` terms mirror x and flip y. For a 400×300 stack at a frame aspect of 16/9,
// the picture is 533.3×300 with 66.7 cut from each side, so a joint at (0.25, 0.5) lands at
// (333.3, 150).
QPointF DashboardLiveCameraCard::point(const HandJoint& joint, QSizeF stack, double frameAspect) {
    const double w = stack.width();
    const double h = stack.height();
    // Below one pixel of height, the width itself serves as the ratio, which avoids a division by
    // zero.
    const double ratio = h >= 1 ? w / h : w;
    double pictureWidth = 0;
    double pictureHeight = 0;
    double offsetX = 0;
    double offsetY = 0;
    if (ratio > frameAspect) {
        // The stack is wider than the picture: the picture is cut at the top and bottom.
        pictureWidth = w;
        pictureHeight = w / frameAspect;
        offsetY = (pictureHeight - h) * 0.5;
    } else {
        pictureHeight = h;
        pictureWidth = h * frameAspect;
        offsetX = (pictureWidth - w) * 0.5;
    }
    return {(1 - joint.x) * pictureWidth - offsetX, (1 - joint.y) * pictureHeight - offsetY};
}

std::vector<QLineF> DashboardLiveCameraCard::skeletonSegments(const HandSkeleton& hand, QSizeF stack,
                                                              double frameAspect) {
    return handBoneSegments(hand, [&](const HandJoint& joint) { return point(joint, stack, frameAspect); });
}

SkeletonShapes DashboardLiveCameraCard::skeletonShapes(const HandSkeleton& hand, QSizeF stack, double frameAspect,
                                                       QColor reticle) {
    SkeletonShapes shapes;
    shapes.bones = skeletonSegments(hand, stack, frameAspect);
    shapes.boneColor = Color::withOpacity(Qt::white, kBoneOpacity);
    shapes.boneWidth = kBoneWidthPixels;
    // Adds one dot of radius 3 for each joint the hand has, in the order of kAllHandJointNames,
    // coloured by confidence.
    for (HandJointName name : kAllHandJointNames) {
        if (const HandJoint* joint = hand.joints.find(name)) {
            shapes.marks.push_back({point(*joint, stack, frameAspect), kJointDotDiameterPixels / 2, 0, jointColor(*joint)});
        }
    }
    if (const HandJoint* tip = hand.joints.find(HandJointName::indexTip)) {
        const QPointF centre = point(*tip, stack, frameAspect);
        // The reticle is a ring of radius 11 with a 2 px line plus a dot of radius 3, both at the
        // index tip, and both are pushed after the joint dots.
        shapes.marks.push_back({centre, kReticleDiameterPixels / 2, kReticleLineWidthPixels, reticle});
        shapes.marks.push_back({centre, kReticleDotDiameterPixels / 2, 0, reticle});
    }
    return shapes;
}

QColor DashboardLiveCameraCard::jointColor(const HandJoint& joint) {
    return joint.confidence > kConfidentJoint ? Color::systemGreen() : Color::systemOrange();
}

QString DashboardLiveCameraCard::latencyText(double inferenceMs) {
    // Only the millisecond value varies, at one decimal: 12.34 gives "30 FPS • 12.3 ms".
    return formatted("30 FPS \u2022 %.1f ms", inferenceMs);
}

QString DashboardLiveCameraCard::poseText(const HandSkeleton& hand, const RecognizedGestureState& gesture) {
    // Dragging wins over a thumb-middle zoom, which in turn wins over the finger pose's own title.
    if (is<gesture::Dragging>(gesture)) return QString::fromUtf8("\u270A Dragging");
    if (hand.isThumbMiddleZooming()) return QString::fromUtf8("\U0001F50D Thumb-Middle Zoom");
    return QString::fromUtf8(title(hand.fingerPoseState()));
}

void DashboardLiveCameraCard::paintOverlay(QPainter& painter) {
    if (!appState_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(feedArea_->rect());
    const QRectF stack = stackRect();

    painter.save();
    // Skeleton and pills stay on the picture, which rounds its own corners.
    painter.setClipRect(stack.intersected(area));
    // Skeleton and pills are drawn in stack coordinates, matching what `point` returns and the
    // origin of the pill insets.
    painter.translate(stack.topLeft());
    if (showsSkeleton()) {
        const QColor reticle = Color::hex(hexColor(appState_->settings().pointer.theme));
        skeleton_.paint(painter, skeletonShapes(*appState_->primaryHand(), stack.size(), frameAspect(), reticle));
    }
    // Pills run left to right from a 10 px inset. The pose pill starts 8 px after the latency
    // pill's painted width, or at the inset when there is no latency pill.
    double x = kPillInsetPixels;
    if (const auto latency = latencyPillText()) {
        const QSize size = latencyPill_.paint(painter, QPointF(x, kPillInsetPixels), latencyPillLook(), *latency);
        x += size.width() + kPillSpacingPixels;
    }
    if (const auto pose = posePillText()) {
        posePill_.paint(painter, QPointF(x, kPillInsetPixels), pillLook(TextStyle::semibold(10)), *pose);
    }
    painter.restore();

    // Drawn after the restore, so neither the clip nor the translation applies; the outline spans
    // the whole area over the skeleton and pills.
    outline_.paint(painter, area.size());
}

}  // namespace vanto
