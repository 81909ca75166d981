/*
 * Builds the Pointer tab's preview card: a header with a button, and a dark stage holding a
 * PointerOverlayView driven by the card's own PointerViewModel. The model takes its settings from
 * the app's published state when built, each time the card is shown and whenever those settings
 * change, so the stage shows the floating pointer's drawing. The button pinches the model and
 * starts its ripple, then hands a release to the scheduler, which by default runs on a Qt
 * single-shot timer tied to the card.
 */
#include "Features/Settings/Components/PointerStudioPreview.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/ButtonLooks.h"
#include "Features/Common/CardHeader.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/Text.h"
#include "Features/Pointer/PointerOverlayView.h"
#include "Features/Pointer/PointerViewModel.h"

namespace vanto {

namespace {

constexpr int kCardPaddingPixels = 16;
constexpr double kCardCornerRadiusPixels = 12;
constexpr int kCardSpacingPixels = 12;
constexpr double kStageCornerRadiusPixels = 12;
/// The stage's grid lines stand at fixed places, whatever the stage's width.
constexpr double kGridRowY = 75;
// The row line is 340 pixels long from the stage's left edge and the column stands at x = 170. On
// a wider stage they stay put while the pointer stays centred.
constexpr double kGridRowLength = 340;
constexpr double kGridColumnX = 170;
constexpr double kGridLineOpacity = 0.06;

/// The dark stage the pointer is drawn on, with its two faint grid lines; the pointer view sits
/// in its centre.
class PointerStage : public QWidget {
public:
    explicit PointerStage(QWidget* parent) : QWidget(parent) {
        setFixedHeight(PointerStudioPreview::kStageHeightPixels);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setPointerView(QWidget* view) {
        view_ = view;
        centrePointer();
    }
    void centrePointer() {
        if (view_) view_->move((width() - view_->width()) / 2, (height() - view_->height()) / 2);
    }

protected:
    void resizeEvent(QResizeEvent*) override { centrePointer(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Insetting by half a pixel puts the 1-pixel border stroke on whole pixels.
        const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(outline, kStageCornerRadiusPixels, kStageCornerRadiusPixels);
        painter.fillPath(shape, Color::hex("1E1E24"));
        painter.save();
        // Clipping to the rounded shape keeps the grid lines out of the corners outside the fill.
        painter.setClipPath(shape);
        painter.setPen(QPen(Color::withOpacity(Qt::white, kGridLineOpacity), 1));
        painter.drawLine(QPointF(0, kGridRowY), QPointF(kGridRowLength, kGridRowY));
        painter.drawLine(QPointF(kGridColumnX, 0), QPointF(kGridColumnX, height()));
        painter.restore();
        painter.setPen(QPen(Color::hex(palette::hairline), 1));
        painter.drawPath(shape);
    }

private:
    QWidget* view_ = nullptr;
};

void scheduleOnMainLoop(int delayMs, QObject* context, std::function<void()> task) {
    // With a context object, Qt drops the call if the context is destroyed before the delay ends.
    QTimer::singleShot(delayMs, context, std::move(task));
}

}  // namespace

PointerStudioPreview::PointerStudioPreview(AppLifecycleManager& appState, QWidget* parent, Scheduler schedule)
    : CardSurface(kCardPaddingPixels, Qt::white, kCardCornerRadiusPixels, parent),
      appState_(appState),
      schedule_(schedule ? std::move(schedule) : Scheduler(scheduleOnMainLoop)),
      model_(new PointerViewModel(this)) {
    auto* layout = column(kCardSpacingPixels);

    auto* header = new QWidget(this);
    auto* headerLayout = rowLayout(header);
    headerLayout->addWidget(new CardHeader("Live Pointer Studio Preview",
                                           QString("Interactive visual demonstration of the selected HUD reticle."),
                                           header),
                            1);
    ChipLook buttonLook = darkButtonLook(10, 5);
    buttonLook.withSymbol("hand.tap.fill", 10);
    simulateButton_ = new PlainButton("Simulate Click & Pinch", buttonLook, [this] { simulateClickAndPinch(); },
                                      header);
    headerLayout->addWidget(simulateButton_, 0, Qt::AlignVCenter);
    layout->addWidget(header);

    auto* stage = new PointerStage(this);
    stage_ = stage;
    pointerView_ = new PointerOverlayView(*model_, stage);
    stage->setPointerView(pointerView_);
    // The pointer view sizes itself to the pointer: keep it centred.
    connect(model_, &PointerViewModel::settingsChanged, stage, [stage] { stage->centrePointer(); });
    layout->addWidget(stage);

    copySettings();
    connect(&appState, &AppLifecycleManager::settingsChanged, this, [this] {
        // Setting the model always announces, which resizes and repaints the view. Copying only on
        // a difference skips that when other settings change.
        if (appState_.settings().pointer != model_->settings()) copySettings();
    });
}

PointerStudioPreview::~PointerStudioPreview() = default;

void PointerStudioPreview::copySettings() { model_->setSettings(appState_.settings().pointer); }

void PointerStudioPreview::showEvent(QShowEvent* event) {
    CardSurface::showEvent(event);
    // Settings are copied again on every show.
    copySettings();
}

void PointerStudioPreview::simulateClickAndPinch() {
    model_->setIsPinched(true);
    model_->triggerRipple();
    // Each press releases on its own time; nothing runs once the preview is gone.
    schedule_(kReleaseDelayMs, this, [model = model_] { model->setIsPinched(false); });
}

}  // namespace vanto
