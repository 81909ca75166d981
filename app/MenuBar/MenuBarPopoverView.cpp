/*
 * Builds the tray popover's control panel and keeps it in step with the AppLifecycleManager it is
 * given. The constructor assembles five sections from small builder methods, then connects the
 * manager's settings, tracking and frame-rate signals to refresh(). Every control writes only
 * through the manager's operations or the two callbacks, never into the labels directly. refresh()
 * then reads the manager back and redraws; the cached shown values restyle buttons only when what
 * they show has changed. Every call is guarded by appState_, so the panel stays inert once the
 * manager is gone.
 */
#include "MenuBar/MenuBarPopoverView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "App/TerminationSignals.h"
#include "Features/Common/Color.h"
#include "Features/Common/FocusRing.h"
#include "Features/Common/Fonts.h"
#include "Features/Common/SymbolIcon.h"
#include "Features/Common/Text.h"
#include "Features/Common/ToggleSwitch.h"
#include "Features/Common/VantoLogoView.h"
#include "Features/Common/CustomSliderBar.h"

namespace vanto {

namespace {

// Range and step the sensitivity slider is held to, as a cursor multiplier.
constexpr double kSensitivityLower = 0.2;
constexpr double kSensitivityUpper = 4.0;
constexpr double kSensitivityStep = 0.05;

// Gives a colour as "#rrggbb" for use inside the style sheets below.
QString css(const QColor& color) { return color.name(QColor::HexRgb); }

/// A label that shortens its text with an ellipsis when the row is too narrow for it.
class ElidingLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A zero minimum width lets the row's layout squeeze the value below its text width;
    // paintEvent then elides instead of clipping.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Draws the text itself, right-aligned and elided to the label's current width, so a long
    // status keeps its start visible.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

// Plain text label whose colour comes from a style sheet, so a later setStyleSheet on it replaces
// the colour.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    result->setStyleSheet("color: " + css(color) + ";");
    return result;
}

// A one-pixel grey rule used to separate sections.
QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    line->setStyleSheet("background: #EAEAEA;");
    return line;
}

// Vertical layout with no margins, so sections line up with the panel's own inset.
QVBoxLayout* column(QWidget* parent, int spacing) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A negative spacing keeps the style's default spacing rather than forcing one.
QHBoxLayout* row(QWidget* parent, int spacing = -1) {
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0) layout->setSpacing(spacing);
    return layout;
}

/// Room around the quit button's text for its focus ring.
constexpr int kQuitRingRoomPixels = 4;

}  // namespace

MenuBarPopoverView::MenuBarPopoverView(AppLifecycleManager& appState, std::function<void()> onOpenDashboard,
                                       std::function<void()> onOpenCalibration, QWidget* parent)
    : QWidget(parent),
      appState_(&appState),
      onOpenDashboard_(std::move(onOpenDashboard)),
      onOpenCalibration_(std::move(onOpenCalibration)) {
    setObjectName("MenuBarPopoverView");
    setFixedWidth(kWidthPixels);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#MenuBarPopoverView { background: white; }");

    // The quit button's ring room comes out of the panel's margins at the right and below and out
    // of the spacing above it; the rest is inset by it again, so that nothing moves.
    const int room = kQuitRingRoomPixels;
    // With room 4 the outer margins are 16, 16, 12, 12 and the spacing 10. The inner layout's
    // right margin of 4 brings its content back to 16. The quit button's padding of 4 puts its
    // text at 16 from the right and bottom and 14 below the divider.
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(16, 16, 16 - room, 16 - room);
    panel->setSpacing(14 - room);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, room, 0);
    layout->setSpacing(14);
    panel->addLayout(layout);
    layout->addWidget(headerRow());

    // The Start/Stop button gets its text, icon and colours in refresh(), not here.
    startStopButton_ = new QPushButton(this);
    startStopButton_->setFont(Fonts::system(12, QFont::DemiBold));
    startStopButton_->setCursor(Qt::PointingHandCursor);
    FocusRing::drawOver(*startStopButton_, 8);
    // Clicking flips tracking through the manager; the button's look follows from the signals that
    // come back.
    connect(startStopButton_, &QPushButton::clicked, this, [this] {
        if (appState_) appState_->toggleTracking();
    });
    layout->addWidget(startStopButton_);
    layout->addWidget(divider(this));
    layout->addWidget(statusSection());
    layout->addWidget(sensitivitySection());
    layout->addWidget(actionButtons());
    layout->addWidget(divider(this));
    panel->addWidget(footerControls());

    // Any of these signals redraws the whole panel; the first refresh() fills every label before
    // the panel is shown.
    connect(&appState, &AppLifecycleManager::settingsChanged, this, &MenuBarPopoverView::refresh);
    connect(&appState, &AppLifecycleManager::trackingStateChanged, this, &MenuBarPopoverView::refresh);
    connect(&appState, &AppLifecycleManager::currentFPSChanged, this, &MenuBarPopoverView::refresh);
    refresh();
}

QWidget* MenuBarPopoverView::headerRow() {
    auto* header = new QWidget(this);
    auto* layout = row(header, 8);
    // Header row: logo, name, then the tracking switch pushed to the right edge.
    layout->addWidget(new VantoLogoView(20, std::nullopt, false, header));
    layout->addWidget(label("Vanto", Fonts::system(15, QFont::Bold), Color::hex("171717"), header));
    layout->addStretch();
    // The switch reads its state from the settings and acts through toggleTracking, so it agrees
    // with the Start/Stop button.
    trackingSwitch_ = new ToggleSwitch([this] { return appState_ && appState_->settings().isTrackingEnabled; },
                                       [this] {
                                           if (appState_) appState_->toggleTracking();
                                       },
                                       header);
    layout->addWidget(trackingSwitch_);
    return header;
}

QWidget* MenuBarPopoverView::statusSection() {
    auto* section = new QWidget(this);
    auto* layout = column(section, 6);
    // Builds one title/value row and hands back the value label through the reference, filling
    // statusValue_ or rateValue_.
    auto addRow = [&](const QString& title, QLabel*& value) {
        auto* line = new QWidget(section);
        auto* lineLayout = row(line);
        lineLayout->addWidget(label(title, Fonts::system(12), Color::hex("777777"), line));
        lineLayout->addStretch();
        // Values use ElidingLabel so a long status shortens rather than widening the fixed-width
        // panel.
        value = new ElidingLabel(line);
        value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        lineLayout->addWidget(value);
        layout->addWidget(line);
    };
    addRow("Tracking Status:", statusValue_);
    statusValue_->setFont(Fonts::system(12, QFont::DemiBold));
    addRow("Inference Rate:", rateValue_);
    rateValue_->setFont(Fonts::monospaced(12));
    rateValue_->setStyleSheet("color: #171717;");
    return section;
}

QWidget* MenuBarPopoverView::sensitivitySection() {
    auto* section = new QWidget(this);
    auto* layout = column(section, 6);
    auto* line = new QWidget(section);
    auto* lineLayout = row(line);
    lineLayout->addWidget(label("Sensitivity", Fonts::system(12), Color::hex("777777"), line));
    lineLayout->addStretch();
    sensitivityValue_ = new QLabel(line);
    sensitivityValue_->setFont(Fonts::monospaced(11));
    lineLayout->addWidget(sensitivityValue_);
    layout->addWidget(line);

    // The slider reads and writes cursorSensitivity through the manager. Each set goes through
    // editSettings; the callback after the step calls settings().save().
    Binding<double> sensitivity{
        [this] { return appState_ ? appState_->settings().cursorSensitivity : 0.0; },
        [this](double value) {
            if (appState_) appState_->editSettings([value](VantoSettings& settings) { settings.cursorSensitivity = value; });
        }};
    slider_ = new CustomSliderBar(std::move(sensitivity), {kSensitivityLower, kSensitivityUpper}, kSensitivityStep,
                                  [this] {
                                      if (appState_) appState_->settings().save();
                                  },
                                  section);
    layout->addWidget(slider_);
    return section;
}

// Shared look for the three list buttons: left-aligned text, icon, light fill that darkens when
// pressed, and a focus ring.
QPushButton* MenuBarPopoverView::menuButton(const QString& title, std::string_view icon,
                                            std::function<void()> action) {
    auto* button = new QPushButton(title, this);
    button->setFont(Fonts::system(12, QFont::Medium));
    button->setIcon(SymbolIcon::icon(icon, Color::hex("171717"), 12));
    button->setIconSize(QSize(16, 12));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        "QPushButton { text-align: left; color: #171717; background: #FAFAFA; border: none; border-radius: 6px;"
        " padding: 6px 10px; }"
        "QPushButton:pressed { background: #EAEAEA; }");
    FocusRing::drawOver(*button, 6);
    // The action is moved into the slot so each button owns its own callback.
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}

QWidget* MenuBarPopoverView::actionButtons() {
    auto* section = new QWidget(this);
    auto* layout = column(section, 6);
    // Pause acts through the manager; its text and icon swap in refresh() once isPaused changes.
    pauseButton_ = menuButton("Emergency Pause", "pause.fill", [this] {
        if (appState_) appState_->togglePause();
    });
    // Calibration and dashboard are handed to the callbacks from the constructor; an empty
    // callback makes the button do nothing.
    calibrateButton_ = menuButton("Calibrate Bounds...", "scope", [this] {
        if (onOpenCalibration_) onOpenCalibration_();
    });
    dashboardButton_ = menuButton("Open Dashboard", "macwindow", [this] {
        if (onOpenDashboard_) onOpenDashboard_();
    });
    layout->addWidget(pauseButton_);
    layout->addWidget(calibrateButton_);
    layout->addWidget(dashboardButton_);
    return section;
}

QWidget* MenuBarPopoverView::footerControls() {
    auto* footer = new QWidget(this);
    auto* layout = row(footer);
    layout->addStretch();
    quitButton_ = new QPushButton("Quit Vanto", footer);
    quitButton_->setFont(Fonts::system(12, QFont::Medium));
    quitButton_->setFlat(true);
    quitButton_->setCursor(Qt::PointingHandCursor);
    // The padding equals the ring room taken from the panel's margins, so the ring is drawn inside
    // the button.
    quitButton_->setStyleSheet("QPushButton { color: " + css(Color::systemRed()) +
                               "; border: none; background: transparent; padding: " +
                               QString::number(kQuitRingRoomPixels) + "px; }");
    FocusRing::drawOver(*quitButton_, 6);
    connect(quitButton_, &QPushButton::clicked, this, &MenuBarPopoverView::quit);
    layout->addWidget(quitButton_);
    return footer;
}

void MenuBarPopoverView::fitWindow() {
    // A row shown or hidden only marks its layout stale; the layouts above it learn of the change
    // from requests posted for later, and a window sized before they arrive takes the old size.
    // Settle every layout now, innermost first, then size the window from them.
    QWidget* top = window();
    // findChildren lists each widget before its descendants, so walking it backwards activates
    // inner layouts before the layouts that hold them.
    const QList<QWidget*> widgets = top->findChildren<QWidget*>();
    for (auto widget = widgets.rbegin(); widget != widgets.rend(); ++widget) {
        if (QLayout* layout = (*widget)->layout()) layout->activate();
    }
    // The window itself is not among its children, so its own layout is settled last.
    if (QLayout* layout = top->layout()) layout->activate();
    top->adjustSize();
}

// Stops the tracking session first, then ends the application.
void MenuBarPopoverView::quit() {
    if (appState_) appState_->stopTrackingSession();
    exitApplication();
}

void MenuBarPopoverView::refresh() {
    if (!appState_) return;
    const VantoSettings& settings = appState_->settings();
    const bool enabled = settings.isTrackingEnabled;
    trackingSwitch_->update();

    // Tracking on gives a light button offering Stop; tracking off gives a dark button with white
    // text offering Start.
    if (shownTracking_ != enabled) {
        shownTracking_ = enabled;
        const QColor background = enabled ? Color::hex("FAFAFA") : Color::hex("171717");
        const QColor foreground = enabled ? Color::hex("171717") : QColor(Qt::white);
        startStopButton_->setText(enabled ? "Stop Gesture Tracking" : "Start Gesture Tracking");
        startStopButton_->setIcon(SymbolIcon::icon(enabled ? "stop.fill" : "play.fill", foreground, 11));
        startStopButton_->setIconSize(QSize(11, 11));
        startStopButton_->setStyleSheet("QPushButton { color: " + css(foreground) + "; background: " +
                                        css(background) +
                                        "; border: 1px solid #EAEAEA; border-radius: 8px; padding: 8px; }");
    }

    // The status text and colour come from the tracking state and change only when it does.
    const TrackingState state = appState_->trackingState();
    if (shownState_ != state) {
        shownState_ = state;
        statusValue_->setText(QString::fromUtf8(title(state)));
        statusValue_->setStyleSheet("color: " + css(Color::trackingState(state)) + ";");
    }
    // Refreshed on every call: e.g. 29.6 fps shows "30 FPS" and a sensitivity of 1.5 shows
    // "1.50x".
    rateValue_->setText(formatted("%.0f FPS", appState_->currentFPS()));
    sensitivityValue_->setText(formatted("%.2fx", settings.cursorSensitivity));
    slider_->update();

    // The pause row is shown only while tracking is enabled. isHidden() equal to enabled means it
    // shows the wrong state, e.g. enabled and still hidden.
    if (pauseButton_->isHidden() == enabled) {
        pauseButton_->setVisible(enabled);
        // The panel grows or shrinks with the pause row at once, open or closed.
        fitWindow();
    }
    // A paused session offers Resume with a play icon; otherwise Emergency Pause with a pause
    // icon.
    if (shownPaused_ != settings.isPaused) {
        shownPaused_ = settings.isPaused;
        pauseButton_->setText(settings.isPaused ? "Resume Tracking" : "Emergency Pause");
        pauseButton_->setIcon(
            SymbolIcon::icon(settings.isPaused ? "play.fill" : "pause.fill", Color::hex("171717"), 12));
    }
}

}  // namespace vanto
