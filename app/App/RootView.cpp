/*
 * Builds the main window's content and keeps it in step with the shared state object. Each state
 * signal is routed to a refresh method that rebuilds only its own part: the detail screen, the
 * footer, the camera preview, the switcher overlay or the sheets. Choosing a row in the sidebar
 * writes the section to the state, and the state's selectedNavChanged signal then drives
 * showSection, so clicks and programmatic changes take one path. The overlays are children placed
 * by hand and raised again after each new detail screen. The sheets are separate window-modal
 * dialogs, shown one at a time.
 */
#include "App/RootView.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "App/HostedScreens.h"
#include "App/MainWindowAccessor.h"
#include "Features/AppSwitcher/FloatingAppSwitcherView.h"
#include "Features/CameraPreview/CameraPreviewView.h"
#include "Features/Common/Color.h"
#include "Features/Common/ScreenServices.h"
#include "Features/Common/FocusRing.h"
#include "Features/Common/Fonts.h"
#include "Features/Common/SymbolIcon.h"
#include "Features/Common/VantoLogoView.h"

namespace vanto {

namespace {

/// The sidebar's rows, the current one ringed while focus came from the keyboard (the arrow keys
/// then move through the sections).
class SectionList : public QListWidget {
public:
    // Registers the list with FocusRing, whose shows() decides in paintEvent whether the ring is
    // drawn.
    explicit SectionList(QWidget* parent) : QListWidget(parent) { FocusRing::track(*this); }

protected:
    // Draws the ring after the default painting so it lies over the selected row's background;
    // nothing is drawn when there is no current row.
    void paintEvent(QPaintEvent* event) override {
        QListWidget::paintEvent(event);
        QListWidgetItem* current = currentItem();
        if (!current || !FocusRing::shows(*this)) return;
        QPainter painter(viewport());
        // visualItemRect is in viewport coordinates, which is why the painter targets viewport()
        // rather than the list itself.
        FocusRing::paint(painter, QRectF(visualItemRect(current)), kRowCornerRadius);
    }

private:
    /// The rows' corners, as the style sheet rounds the selected row.
    static constexpr double kRowCornerRadius = 6;
};

// The length of both the backdrop's fade in and its fade out.
constexpr int kFadeMs = 200;
// The backdrop is black at alpha round(255 × 0.15) = 38.
constexpr double kBackdropOpacity = 0.15;

/// The switcher's dimmed backdrop: a click on it (not on the switcher) closes the switcher.
class SwitcherBackdrop : public QWidget {
public:
    // onTap_ runs on every press that reaches the backdrop itself.
    SwitcherBackdrop(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName("SwitcherBackdrop");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * kBackdropOpacity)));
    }
    // Accepts the press so it goes no further. A press on the switcher never gets here, because
    // the switcher accepts presses in its own mousePressEvent.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

/// The footer's status dot.
class StatusDot : public QWidget {
public:
    // Fixed at 8×8 pixels, so the ellipse drawn in paintEvent is a circle.
    explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
    void setColor(const QColor& color) {
        color_ = color;
        update();
    }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(rect());
    }

private:
    QColor color_;
};

/// The footer's background with its hairline along the top edge.
class FooterBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A light fill, then a 1-pixel darker line across the top row as the hairline.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Color::hex("FAFAFA"));
        painter.fillRect(QRect(0, 0, width(), 1), Color::hex("F0F0F0"));
    }
};

}  // namespace

// Delegates to the main constructor with the application's live services.
RootView::RootView(AppLifecycleManager& appState, QWidget* parent)
    : RootView(appState, ScreenServices::live(), parent) {}

// Builds a horizontal row of the sidebar, a 1-pixel separator and the detail pane, then syncs
// every part with the state.
RootView::RootView(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent)
    : QWidget(parent), appState_(&appState), services_(services) {
    setMinimumSize(kMinimumWidthPixels, kMinimumHeightPixels);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeSidebar());
    auto* separator = new QWidget(this);
    separator->setFixedWidth(1);
    separator->setStyleSheet("background: #EAEAEA;");
    layout->addWidget(separator);
    // Holds the current section's screen. Its stretch factor of 1 gives it all the width that the
    // sidebar, between 200 and 260 pixels, leaves over.
    detailPane_ = new QWidget(this);
    auto* detailLayout = new QVBoxLayout(detailPane_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(detailPane_, 1);

    // The preview is in no layout: placeOverlays sets its geometry over the bottom right corner,
    // and it stays hidden until the settings ask for it.
    cameraPreview_ = new CameraPreviewView(appState, this);
    cameraPreview_->setFixedWidth(kCameraPreviewWidthPixels);
    cameraPreview_->hide();

    // Behind everything: reports the window to the state object once it is placed in one.
    auto* accessor = new MainWindowAccessor(
        [state = appState_](QWidget* window) {
            // appState_ is a QPointer, so the captured copy turns null if the state object is
            // destroyed before the window is reported.
            if (state) state->setMainWindow(window);
        },
        this);
    // Lowered beneath its siblings so it never covers visible content.
    accessor->lower();

    // Selecting a row only sets the state; this signal is what then shows the section.
    connect(&appState, &AppLifecycleManager::selectedNavChanged, this,
            [this] { showSection(appState_->selectedNav()); });
    // The settings drive both the footer's tracking status and the preview's visibility.
    connect(&appState, &AppLifecycleManager::settingsChanged, this, [this] {
        refreshFooter();
        refreshCameraPreview();
    });
    connect(&appState, &AppLifecycleManager::showFloatingAppSwitcherChanged, this, &RootView::refreshSwitcher);
    connect(&appState, &AppLifecycleManager::isOnboardingPresentedChanged, this, &RootView::refreshSheets);
    connect(&appState, &AppLifecycleManager::isCalibratingChanged, this, &RootView::refreshSheets);

    // The initial sync of every part, since the signals only report later changes.
    showSection(appState.selectedNav());
    refreshFooter();
    refreshCameraPreview();
    refreshSwitcher();
    refreshSheets();
}

// The sheets are parented to the window, not to this view, so they are deleted here. A sheet that
// has already deleted itself has nulled its QPointer, and deleting null does nothing.
RootView::~RootView() {
    delete onboardingSheet_;
    delete calibrationSheet_;
}

// Stacks the header (logo and name), a hairline, the section list and the status footer from top
// to bottom.
QWidget* RootView::makeSidebar() {
    auto* sidebar = new QWidget(this);
    sidebar->setObjectName("Sidebar");
    sidebar->setMinimumWidth(kSidebarMinimumWidthPixels);
    sidebar->setMaximumWidth(260);
    // WA_StyledBackground lets the style sheet paint the background of a plain QWidget.
    sidebar->setAttribute(Qt::WA_StyledBackground);
    sidebar->setStyleSheet("#Sidebar { background: #F5F5F5; }");
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(sidebar);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 14, 16, 12);
    headerLayout->setSpacing(10);
    headerLayout->addWidget(new VantoLogoView(26, std::nullopt, true, header));
    auto* name = new QLabel("Vanto", header);
    name->setFont(Fonts::system(15, QFont::DemiBold));
    name->setStyleSheet("color: #171717;");  // the sidebar's text colour, like its rows
    headerLayout->addWidget(name);
    headerLayout->addStretch();
    layout->addWidget(header);

    auto* divider = new QWidget(sidebar);
    divider->setFixedHeight(1);
    divider->setStyleSheet("background: #F0F0F0;");
    layout->addWidget(divider);

    sectionList_ = new SectionList(sidebar);
    sectionList_->setObjectName("SectionList");
    sectionList_->setFrameShape(QFrame::NoFrame);
    sectionList_->setIconSize(QSize(16, 16));
    sectionList_->setFont(Fonts::system(13, QFont::Medium));
    sectionList_->setStyleSheet(
        "#SectionList { background: transparent; outline: none; padding: 8px; }"
        "#SectionList::item { padding: 6px 8px; border-radius: 6px; color: #171717; }"
        "#SectionList::item:selected { background: #E4E4E4; color: #171717; }");
    // Adds one row per section in kAllNavigationSections order, so each row index equals the
    // enum's underlying value; showSection and the row handler both rely on this.
    for (NavigationSection section : kAllNavigationSections) {
        auto* item = new QListWidgetItem(SymbolIcon::icon(icon(section), Color::hex("171717"), 16),
                                         QString::fromUtf8(title(section)), sectionList_);
        item->setData(Qt::UserRole, static_cast<int>(section));
    }
    // Rejects -1 (no current row) and any row past the three sections, and does nothing once the
    // state object is gone.
    connect(sectionList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= static_cast<int>(kAllNavigationSections.size()) || !appState_) return;
        // For example, row 1 sets gestures; showSection then follows through the
        // selectedNavChanged connection whenever the state reports a change.
        appState_->setSelectedNav(kAllNavigationSections[static_cast<std::size_t>(row)]);
    });
    layout->addWidget(sectionList_, 1);
    layout->addWidget(makeFooter(sidebar));
    return sidebar;
}

// The dot and the label start empty; refreshFooter fills them from the settings.
QWidget* RootView::makeFooter(QWidget* parent) {
    auto* footer = new FooterBar(parent);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    footerDot_ = new StatusDot(footer);
    layout->addWidget(footerDot_);
    footerLabel_ = new QLabel(footer);
    footerLabel_->setFont(Fonts::system(11, QFont::Medium));
    footerLabel_->setStyleSheet("color: #777777;");
    layout->addWidget(footerLabel_);
    layout->addStretch();
    return footer;
}

void RootView::showSection(NavigationSection section) {
    // Rows are in enum order, so settings, with value 2, is row 2.
    const int row = static_cast<int>(section);
    // Moves the selection only when it differs, so a change that came from the list does not set
    // the same row again.
    if (sectionList_->currentRow() != row) sectionList_->setCurrentRow(row);
    // Choosing the section already shown keeps its screen and that screen's state; the detailView_
    // check lets the first call build one.
    if (detailView_ && shownSection_ == section) return;
    // The screen of the section that is left is discarded with its models.
    delete detailView_;
    shownSection_ = section;
    detailView_ = HostedScreens::detailView(section, *appState_, services_, detailPane_);
    detailPane_->layout()->addWidget(detailView_);
    // The new screen is added after the overlays, so they are raised again to stay above it, the
    // switcher last.
    cameraPreview_->raise();
    if (switcherOverlay_) switcherOverlay_->raise();
}

// Shows a green "Tracking Active" while tracking is enabled and an orange "Paused" otherwise.
void RootView::refreshFooter() {
    const bool enabled = appState_->settings().isTrackingEnabled;
    // The cast holds because makeFooter stores a StatusDot in footerDot_.
    static_cast<StatusDot*>(footerDot_)->setColor(enabled ? Color::systemGreen() : Color::systemOrange());
    footerLabel_->setText(enabled ? "Tracking Active" : "Paused");
}

// Places the preview even while it is hidden, so it shows up in the right spot; the switcher is
// raised after it so that it covers the preview.
void RootView::refreshCameraPreview() {
    cameraPreview_->setVisible(appState_->settings().showCameraPreview);
    placeOverlays();
    cameraPreview_->raise();
    if (switcherOverlay_) switcherOverlay_->raise();
}

// Acts only when the state flag and the overlay disagree, so repeated signals with the same value
// do nothing.
void RootView::refreshSwitcher() {
    const bool show = appState_->showFloatingAppSwitcher();
    if (show && !switcherOverlay_) {
        // The backdrop owns the switcher as its child. A click outside the switcher clears the
        // state flag, which comes back here to fade the overlay out.
        auto* backdrop = new SwitcherBackdrop(
            [state = appState_] {
                if (state) state->setShowFloatingAppSwitcher(false);
            },
            this);
        // Reads and writes the state flag through a QPointer copy, so once the state object is
        // gone it answers false and ignores writes.
        Binding<bool> isPresented{[state = appState_] { return state && state->showFloatingAppSwitcher(); },
                                  [state = appState_](bool value) {
                                      if (state) state->setShowFloatingAppSwitcher(value);
                                  }};
        switcher_ = new FloatingAppSwitcherView(std::move(isPresented), RunningApplications::system(), backdrop);
        switcherOverlay_ = backdrop;
        // Fades in from opacity 0 to 1 over 200 ms. At the end the effect is removed, so the
        // overlay paints without it.
        auto* fade = new QGraphicsOpacityEffect(backdrop);
        backdrop->setGraphicsEffect(fade);
        placeOverlays();
        backdrop->show();
        backdrop->raise();
        auto* animation = new QPropertyAnimation(fade, "opacity", backdrop);
        animation->setDuration(kFadeMs);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        connect(animation, &QPropertyAnimation::finished, backdrop, [backdrop] { backdrop->setGraphicsEffect(nullptr); });
        // The animation deletes itself when it stops; because it is parented to the backdrop, it
        // also goes if the backdrop is deleted first.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (!show && switcherOverlay_) {
        // Both fields are cleared at once, so the view reads as having no switcher, and a new show
        // can build a fresh overlay while this one still fades out.
        QWidget* backdrop = switcherOverlay_;
        switcherOverlay_ = nullptr;
        switcher_ = nullptr;
        // The fading backdrop lets mouse presses through, so clicks during the 200 ms fade reach
        // the window beneath it.
        backdrop->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* fade = new QGraphicsOpacityEffect(backdrop);
        backdrop->setGraphicsEffect(fade);
        auto* animation = new QPropertyAnimation(fade, "opacity", backdrop);
        animation->setDuration(kFadeMs);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        // When the fade ends, the backdrop is deleted from the event loop, and the switcher with
        // it.
        connect(animation, &QPropertyAnimation::finished, backdrop, &QObject::deleteLater);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void RootView::refreshSheets() {
    if (!appState_) return;
    // Closes any sheet whose flag was cleared; dismissSheet nulls the field first.
    if (onboardingSheet_ && !appState_->isOnboardingPresented()) dismissSheet(onboardingSheet_);
    if (calibrationSheet_ && !appState_->isCalibrating()) dismissSheet(calibrationSheet_);
    // One sheet at a time: a sheet asked for while the other is shown opens once that one has
    // gone (the walkthrough first when both wait).
    if (onboardingSheet_ || calibrationSheet_) return;
    // When the onboarding dialog finishes, its flag is cleared. If the state reports that change,
    // this method runs again and a waiting calibration opens.
    if (appState_->isOnboardingPresented()) {
        onboardingSheet_ = presentSheet("Onboarding", &AppLifecycleManager::isOnboardingPresented,
                                        &AppLifecycleManager::setOnboardingPresented, &HostedScreens::onboardingView);
    } else if (appState_->isCalibrating()) {
        calibrationSheet_ = presentSheet("Calibration", &AppLifecycleManager::isCalibrating,
                                         &AppLifecycleManager::setCalibrating, &HostedScreens::calibrationView);
    }
}

QDialog* RootView::presentSheet(const QString& title, bool (AppLifecycleManager::*flag)() const,
                                void (AppLifecycleManager::*setFlag)(bool), SheetContent makeContent) {
    // A QPointer copy for the binding's lambdas, which live on inside the content and the dialog
    // after this call returns.
    QPointer<AppLifecycleManager> state = appState_;
    Binding<bool> isPresented{[state, flag] { return state && (*state.*flag)(); },
                              [state, setFlag](bool value) {
                                  if (state) (*state.*setFlag)(value);
                              }};
    // A new dialog, and so new content, at every presentation: a wizard always starts at its first step.
    auto* dialog = new QDialog(window());
    dialog->setWindowTitle(title);
    // Window-modal: it blocks input to the main window only.
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog is deleted on close, which nulls whichever QPointer field holds it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize sizes the dialog to its content's size hint and stops the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Precondition: appState_ is not null; refreshSheets checks this before calling.
    layout->addWidget(makeContent(*appState_, services_, isPresented, dialog));
    // However the sheet goes (its own buttons, Escape, the window's close button), its flag is cleared.
    connect(dialog, &QDialog::finished, this, [setFlag = isPresented.set] { setFlag(false); });
    dialog->show();
    return dialog;
}

// Precondition: sheet is not null, which both callers check. The field is nulled before closing,
// so the flag write on finished, and any refreshSheets it triggers, already sees no sheet.
void RootView::dismissSheet(QPointer<QDialog>& sheet) {
    QDialog* dialog = sheet;
    sheet = nullptr;
    // A dialog that is already closing (it cleared the flag itself) deletes itself.
    if (dialog->isVisible()) dialog->close();
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the preview and the switcher overlay matched to the new size.
    placeOverlays();
}

void RootView::placeOverlays() {
    // The preview keeps its 300-pixel width and its own hinted height, 24 pixels in from the right
    // and bottom edges. For example, in a 1100×720 view with a 200-pixel hint it sits at x 776, y
    // 496.
    const int previewHeight = cameraPreview_->sizeHint().height();
    cameraPreview_->setGeometry(width() - kOverlayPaddingPixels - kCameraPreviewWidthPixels,
                                height() - kOverlayPaddingPixels - previewHeight, kCameraPreviewWidthPixels,
                                previewHeight);
    if (switcherOverlay_) {
        // The backdrop covers the whole view, so the switcher's coordinates inside it match this
        // view's.
        switcherOverlay_->setGeometry(rect());
        if (switcher_) {
            // Centres the switcher. Its width comes from adjustSize, its height is the larger of
            // its size hint and its minimum size hint, and x and y are each half the space left
            // over.
            switcher_->adjustSize();
            const QSize size = switcher_->sizeHint().expandedTo(switcher_->minimumSizeHint());
            switcher_->setGeometry((width() - switcher_->width()) / 2, (height() - size.height()) / 2,
                                   switcher_->width(), size.height());
        }
    }
}

}  // namespace vanto
