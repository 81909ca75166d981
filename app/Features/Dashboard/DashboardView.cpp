/*
 * Builds the dashboard as one scrolling column. From top to bottom it holds the header, the update
 * banner, the two permission banners, the hero card, the live camera card, two equal-width columns
 * of smaller cards, and the quick actions card. Each builder stores the widgets that a refresh
 * method later rewrites. The constructor connects the state object's and the updater's change
 * signals to four refresh methods, then calls all four once, so the widgets show the current state
 * before any signal arrives. Buttons act only through operations on the state object or the
 * services. The only value kept here is the release copied from the update status for the install
 * button.
 */
#include "Features/Dashboard/DashboardView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/ButtonLooks.h"
#include "Features/Common/CardSurface.h"
#include "Features/Common/Color.h"
#include "Features/Common/EqualWidthRowLayout.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/ScreenServices.h"
#include "Features/Common/ScrollPage.h"
#include "Features/Common/TitleStack.h"
#include "Features/Common/ToggleSwitch.h"
#include "Features/Common/VantoLogoView.h"
#include "Features/Dashboard/DashboardLiveCameraCard.h"
#include "Features/Dashboard/DashboardMetricsRow.h"
#include "Features/Dashboard/DashboardPointerCard.h"
#include "Features/Dashboard/DashboardPracticePadCard.h"
#include "Features/Dashboard/DashboardQuickActionsCard.h"
#include "Features/Dashboard/DashboardSensitivityCard.h"

namespace vanto {

namespace {

constexpr int kLogoPixels = 40;

// The dot's colour follows the tracking state, so refreshStatusPill rebuilds this whole look on
// every state change rather than only changing the text.
ChipLook statusPillLook(TrackingState state) {
    return ChipLook::make(TextStyle::medium(11), Color::hex(palette::ink), Color::hex(palette::cardFill))
        .withStroke(Color::hex(palette::hairline))
        .withDot(Color::trackingState(state), 8)
        .spaced(6)
        .rounded(12)
        .padded(10, 5);
}

// The colours swap with the tracking flag: with tracking off, the button is filled with ink and
// has white text; with tracking on, it uses the card fill and ink text. The symbol shows what a
// click will do: stop while tracking, play while not.
ChipLook startStopLook(bool trackingEnabled) {
    const QColor ink = Color::hex(palette::ink);
    return ChipLook::make(TextStyle::semibold(12), trackingEnabled ? ink : QColor(Qt::white),
                          trackingEnabled ? Color::hex(palette::cardFill) : ink)
        .withStroke(Color::hex(palette::hairline))
        .withSymbol(trackingEnabled ? "stop.fill" : "play.fill", 11)
        .spaced(6)
        .rounded(8)
        .padded(14, 7);
}

/// Room around the pause button's symbol and text for its focus ring.
constexpr int kPauseRingRoomPixels = 4;

// The padding on every side equals the ring room that masterHeroCard takes out of the card's
// margins, so the symbol and text sit where they would without it. A paused state shows green with
// a play symbol; otherwise the button is orange with a pause symbol.
ChipLook pauseLook(bool paused) {
    return ChipLook::make(TextStyle::medium(11), paused ? Color::systemGreen() : Color::systemOrange())
        .withSymbol(paused ? "play.fill" : "pause.fill", 11)
        .padded(kPauseRingRoomPixels, kPauseRingRoomPixels);
}

/// The banners' buttons are padded 6 pixels vertically.
constexpr int kBannerButtonPaddingVertical = 6;

// Both Refresh buttons use white with the shared vertical padding; only the horizontal padding
// differs (10 in permissionBanner, 8 in the accessibility banner).
ChipLook refreshButton(int horizontalPadding) {
    return lightButtonLook(Qt::white, horizontalPadding, kBannerButtonPaddingVertical);
}

// All three banners share one card: padding 14, the card fill, and corner radius 10 (the same
// argument order as the gesture card's CardSurface call).
CardSurface* makeBanner(QWidget* parent) { return new CardSurface(14, Color::hex(palette::cardFill), 10, parent); }

}  // namespace

// With tracking off, the state is ignored and the line always reports offline. For example, (true,
// paused) gives "Camera active • Cursor control paused", and (false, tracking) gives the offline
// line.
QString DashboardView::heroSubtitle(bool trackingEnabled, TrackingState state) {
    if (!trackingEnabled) return "Tracking offline \u2022 Camera stream suspended";
    // With tracking on, the line says what the status pill says: it never claims control that
    // a failure, a missing permission or the pause has taken away.
    switch (state) {
        case TrackingState::unavailable: return "Tracking on \u2022 No camera available";
        case TrackingState::permissionRequired: return "Tracking on \u2022 Waiting for camera access";
        case TrackingState::error: return "Tracking on \u2022 Capture failed";
        case TrackingState::accessibilityRequired: return "Camera active \u2022 Cursor control not permitted";
        case TrackingState::paused: return "Camera active \u2022 Cursor control paused";
        // These four states keep cursor control, so they fall through to the line after the
        // switch. That line also answers any value outside the listed enumerators.
        case TrackingState::ready:
        case TrackingState::noHandDetected:
        case TrackingState::tracking:
        case TrackingState::trackingUnstable: break;
    }
    return "Camera active \u2022 Controlling system cursor";
}

namespace {

// For a manifest with version "1.2" and commitSHA "abc123", the title reads "New Vanto Update
// Ready (v1.2 • abc123)".
QString updateTitle(const ReleaseManifest& manifest) {
    return "New Vanto Update Ready (v" + QString::fromStdString(manifest.version) + " \u2022 " +
           QString::fromStdString(manifest.commitSHA) + ")";
}

}  // namespace

DashboardView::DashboardView(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent,
                             CameraVideoFeedView::FrameSource previewFrames)
    : QWidget(parent), appState_(&appState), services_(services) {
    setObjectName("DashboardView");
    QVBoxLayout* layout = columnLayout(this, 0);
    auto* page = new ScrollPage(kPagePaddingPixels, kPageSpacingPixels, this);
    layout->addWidget(page);
    QWidget* content = page->content();
    QVBoxLayout* column = page->column();

    column->addWidget(headerBar(content));
    // The banners are added hidden or shown only by the refresh calls at the end. The order of
    // addWidget calls alone fixes their vertical order between the header and the hero card.
    updateBanner_ = updateAvailableBanner(content);
    column->addWidget(updateBanner_);
    cameraBanner_ = permissionBanner("Camera Access Required",
                                     "Vanto processes camera frames locally on your computer to detect hand gestures.",
                                     "Grant Camera Access", [this] { requestCameraAccess(); }, content);
    // permissionBanner sets no object name, so the camera banner is named here, unlike the other
    // two banners, which name themselves.
    cameraBanner_->setObjectName("CameraBanner");
    column->addWidget(cameraBanner_);
    accessibilityBanner_ = accessibilityPermissionBanner(content);
    column->addWidget(accessibilityBanner_);
    column->addWidget(masterHeroCard(content));
    // The frame source is moved into the card; the view keeps no copy of it.
    liveCameraCard_ = new DashboardLiveCameraCard(appState, std::move(previewFrames), content);
    column->addWidget(liveCameraCard_);

    // Two columns that share the row's width.
    auto* columns = new QWidget(content);
    auto* columnsRow = new EqualWidthRowLayout(columns, kColumnSpacingPixels, Qt::AlignTop);
    auto* left = new QWidget(columns);
    QVBoxLayout* leftColumn = columnLayout(left, kColumnSpacingPixels);
    sensitivityCard_ = new DashboardSensitivityCard(appState, services, left);
    pointerCard_ = new DashboardPointerCard(appState, services, left);
    leftColumn->addWidget(sensitivityCard_);
    leftColumn->addWidget(pointerCard_);
    // The stretch takes up any height left over when the other column is taller, so the cards stay
    // packed at the top.
    leftColumn->addStretch();
    auto* right = new QWidget(columns);
    QVBoxLayout* rightColumn = columnLayout(right, kColumnSpacingPixels);
    practicePadCard_ = new DashboardPracticePadCard(appState, right);
    metricsRow_ = new DashboardMetricsRow(appState, right);
    rightColumn->addWidget(practicePadCard_);
    rightColumn->addWidget(metricsRow_);
    rightColumn->addStretch();
    columnsRow->addWidget(left);
    columnsRow->addWidget(right);
    column->addWidget(columns);

    quickActionsCard_ = new DashboardQuickActionsCard(appState, services, content);
    column->addWidget(quickActionsCard_);
    column->addStretch();

    // The pill and the hero subtitle both depend on the tracking state. The hero card also depends
    // on settings (tracking flag, pause, profile), so it listens to both signals.
    connect(&appState, &AppLifecycleManager::trackingStateChanged, this, &DashboardView::refreshStatusPill);
    connect(&appState, &AppLifecycleManager::trackingStateChanged, this, &DashboardView::refreshHeroCard);
    connect(&appState, &AppLifecycleManager::settingsChanged, this, &DashboardView::refreshHeroCard);
    // The three signals share one signature, so a loop over the member pointers connects each to
    // the same refresh. Any one of the three flags can change which banners show.
    for (auto signal : {&AppLifecycleManager::isCameraAuthorizedChanged, &AppLifecycleManager::isAccessibilityTrustedChanged,
                        &AppLifecycleManager::isAccessibilityBannerDismissedChanged}) {
        connect(&appState, signal, this, &DashboardView::refreshPermissionBanners);
    }
    connect(&services, &ScreenServices::updateStatusChanged, this, &DashboardView::refreshUpdateBanner);
    // The initial refreshes must come after every widget pointer is assigned, because each refresh
    // method writes through those pointers.
    refreshStatusPill();
    refreshHeroCard();
    refreshUpdateBanner();
    refreshPermissionBanners();
}

// Header ---------------------------------------------------------------------------------------

QWidget* DashboardView::headerBar(QWidget* parent) {
    auto* header = new QWidget(parent);
    QHBoxLayout* row = rowLayout(header, 14);
    row->addWidget(new VantoLogoView(kLogoPixels, std::nullopt, true, header));
    row->addWidget(new TitleStack("Vanto", TextStyle::semibold(20), "Touchless Linux Gesture Control",
                                  TextStyle::regular(12), 2, header),
                   1);
    // The empty text and the ready look are placeholders; the constructor's refreshStatusPill
    // replaces both.
    statusPill_ = new Pill(QString(), statusPillLook(TrackingState::ready), header);
    row->addWidget(statusPill_);
    return header;
}

void DashboardView::refreshStatusPill() {
    // appState_ is a QPointer, so it becomes null once the state object is destroyed; each refresh
    // then does nothing instead of reading a dead object.
    if (!appState_) return;
    const TrackingState state = appState_->trackingState();
    statusPill_->setText(QString::fromUtf8(title(state)));
    statusPill_->setLook(statusPillLook(state));
}

// Hero card --------------------------------------------------------------------------------------

QWidget* DashboardView::masterHeroCard(QWidget* parent) {
    auto* card = new CardSurface(18, Qt::white, 14, parent);
    card->setObjectName("HeroCard");
    // The pause button's ring room comes out of the card's padding at the sides and below and out
    // of the spacing above it; the heading, divider and profile are inset by it again, so that
    // everything stays where it would be without it, the details shown or not.
    const int room = kPauseRingRoomPixels;
    // Worked through with the room of 4, and assuming padding() is the 18 passed above: spacing
    // becomes 10, and margins become 14 left, 18 top, 14 right and 14 bottom. The heading's own
    // margins of 4 at the sides and below restore 18 at the edges and 4+10=14 between the heading
    // and the details.
    QVBoxLayout* column = card->column(14 - room);
    column->setContentsMargins(card->padding() - room, card->padding(), card->padding() - room,
                               card->padding() - room);

    heroTitle_ = new TitleStack("Gesture Control", TextStyle::semibold(16), QString(), TextStyle::regular(12), 3, card);
    // The button starts with empty text and the off look; refreshHeroCard sets the real text and
    // look.
    startStopButton_ = new PlainButton(QString(), startStopLook(false),
                                       [this] {
                                           if (appState_) appState_->toggleTracking();
                                       },
                                       card);
    // Any change of the switch flips tracking once; the switch then shows the flipped flag.
    trackingSwitch_ = new ToggleSwitch([this] { return appState_ && appState_->settings().isTrackingEnabled; },
                                       [this] {
                                           if (appState_) appState_->toggleTracking();
                                       },
                                       card);
    QWidget* heading = headingRow(heroTitle_, {startStopButton_, trackingSwitch_}, card);
    heading->layout()->setContentsMargins(room, 0, room, room);
    column->addWidget(heading);

    heroDetails_ = new QWidget(card);
    QVBoxLayout* details = columnLayout(heroDetails_, 14 - room);
    auto* dividerRow = new QVBoxLayout;
    // The divider is inset by the room at both sides, so it spans the width it would have with the
    // card's full padding.
    dividerRow->setContentsMargins(room, 0, room, 0);
    dividerRow->addWidget(makeDivider(Color::hex(palette::divider), heroDetails_));
    details->addLayout(dividerRow);
    auto* secondRow = new QWidget(heroDetails_);
    // Only the right side gets the room, for the profile label. The pause button's own padding of
    // room brings its symbol back to the full left edge.
    QHBoxLayout* pauseRow = rowLayout(secondRow, 12, QMargins(0, 0, room, 0));
    pauseButton_ = new PlainButton(QString(), pauseLook(false),
                                   [this] {
                                       if (appState_) appState_->togglePause();
                                   },
                                   secondRow);
    pauseRow->addWidget(pauseButton_);
    pauseRow->addStretch();
    profileLabel_ = makeText(QString(), TextStyle::medium(11), Color::hex(palette::secondaryText), secondRow);
    pauseRow->addWidget(profileLabel_);
    details->addWidget(secondRow);
    column->addWidget(heroDetails_);
    return card;
}

// The switch pulls its value through its getter lambda, so update() is enough to repaint it.
// Hiding heroDetails_ while tracking is off hides the divider, the pause button and the profile
// label together.
void DashboardView::refreshHeroCard() {
    if (!appState_) return;
    const VantoSettings& settings = appState_->settings();
    const bool on = settings.isTrackingEnabled;
    heroTitle_->setSubtitle(heroSubtitle(on, appState_->trackingState()));
    startStopButton_->setText(on ? "Stop Tracking" : "Start Tracking");
    startStopButton_->setLook(startStopLook(on));
    trackingSwitch_->update();
    heroDetails_->setVisible(on);
    pauseButton_->setText(settings.isPaused ? "Resume Tracking" : "Emergency Pause");
    pauseButton_->setLook(pauseLook(settings.isPaused));
    profileLabel_->setText("Active Profile: " + QString::fromUtf8(title(settings.selectedProfileKind)));
}

// Banners ----------------------------------------------------------------------------------------

CardSurface* DashboardView::updateAvailableBanner(QWidget* parent) {
    CardSurface* banner = makeBanner(parent);
    banner->setObjectName("UpdateBanner");
    QHBoxLayout* row = banner->row(kDefaultSpacingPixels);
    updateText_ = new TitleStack(QString(), TextStyle::semibold(12),
                                 "A newer Linux build was pushed to the repository. Click to install and relaunch "
                                 "automatically.",
                                 TextStyle::regular(11), 2, banner);
    row->addWidget(updateText_, 1);
    installButton_ = new PlainButton("Update & Relaunch Now", darkButtonLook(12, kBannerButtonPaddingVertical, TextStyle::semibold(11)),
                                     [this] { installOfferedUpdate(); }, banner);
    row->addWidget(installButton_);
    return banner;
}

void DashboardView::installOfferedUpdate() {
    // One installation at a time: the button stays disabled until the updater has finished.
    if (!offeredRelease_ || services_.isUpdateInstallInProgress()) return;
    services_.downloadAndInstallUpdate(*offeredRelease_);
    // The refresh right away lets the button's enabled state and the banner follow the updater
    // without waiting for its status signal.
    refreshUpdateBanner();
}

void DashboardView::refreshUpdateBanner() {
    const AppUpdateStatus status = services_.updateStatus();
    // get_if returns null for every alternative except UpdateAvailable, so any other status hides
    // the banner and clears the stored release.
    const auto* offer = std::get_if<update_status::UpdateAvailable>(&status);
    // The manifest is copied, so the install button hands over the release whose title the banner
    // shows.
    if (offer) offeredRelease_ = offer->manifest;
    else offeredRelease_.reset();
    updateBanner_->setVisible(offer != nullptr);
    if (offer) updateText_->setTitle(updateTitle(offer->manifest));
    // The enabled state follows only the install-in-progress flag, whether or not an offer is
    // shown.
    installButton_->setEnabled(!services_.isUpdateInstallInProgress());
}

// The caller's action goes on the dark first button. Refresh only asks the state object to
// re-check permissions. Visibility then changes through the permission signals connected in the
// constructor.
CardSurface* DashboardView::permissionBanner(const QString& title, const QString& message, const QString& buttonText,
                                             std::function<void()> action, QWidget* parent) {
    CardSurface* banner = makeBanner(parent);
    QHBoxLayout* row = banner->row(kDefaultSpacingPixels);
    row->addWidget(new TitleStack(title, TextStyle::semibold(12), message, TextStyle::regular(11), 2, banner), 1);
    auto* buttons = new QWidget(banner);
    QHBoxLayout* buttonRow = rowLayout(buttons, 8);
    buttonRow->addWidget(new PlainButton(buttonText, darkButtonLook(12, kBannerButtonPaddingVertical), std::move(action), buttons));
    buttonRow->addWidget(new PlainButton("Refresh", refreshButton(10),
                                         [this] {
                                             if (appState_) appState_->refreshPermissions();
                                         },
                                         buttons));
    row->addWidget(buttons);
    return banner;
}

void DashboardView::requestCameraAccess() {
    // A refusal (or access denied earlier) opens the help page on camera access. The banner
    // itself leaves with the coordinator's next permission refresh.
    services_.requestCameraAccess(this, [this](bool granted) {
        if (!granted) services_.openCameraPrivacySettings();
    });
}

// This banner has a third button, Continue, which sets the dismissed flag. The
// isAccessibilityBannerDismissedChanged connection then hides the banner even while trust is still
// missing.
CardSurface* DashboardView::accessibilityPermissionBanner(QWidget* parent) {
    CardSurface* banner = makeBanner(parent);
    banner->setObjectName("AccessibilityBanner");
    QHBoxLayout* row = banner->row(kDefaultSpacingPixels);

    auto* text = new QWidget(banner);
    QVBoxLayout* textColumn = columnLayout(text, 3);
    // The zero padding makes the pill read as a plain heading with an orange symbol, flush with
    // the text below it.
    const ChipLook headingLook = ChipLook::make(TextStyle::semibold(12), Color::hex(palette::ink))
                                     .withSymbol("hand.raised.fill", 11, Color::systemOrange())
                                     .spaced(6)
                                     .padded(0, 0);
    textColumn->addWidget(new Pill("Accessibility Permission", headingLook, text));
    textColumn->addWidget(new TextBlock(
        "Enables moving the cursor. Needs an X11 session with XTest, or write access to /dev/uinput.",
        TextStyle::regular(11), Color::hex(palette::secondaryText), text, 0, 2));
    row->addWidget(text, 1);

    auto* buttons = new QWidget(banner);
    QHBoxLayout* buttonRow = rowLayout(buttons, 6);
    buttonRow->addWidget(new PlainButton("Open Settings", darkButtonLook(10, kBannerButtonPaddingVertical),
                                         [this] { services_.openAccessibilitySettings(); }, buttons));
    buttonRow->addWidget(new PlainButton("Refresh", refreshButton(8),
                                         [this] {
                                             if (appState_) appState_->refreshPermissions();
                                         },
                                         buttons));
    buttonRow->addWidget(new PlainButton(
        "Continue",
        ChipLook::make(TextStyle::medium(11), Color::hex("555555"), Color::hex(palette::divider))
            .rounded(6)
            .padded(8, kBannerButtonPaddingVertical),
        [this] {
            if (appState_) appState_->setAccessibilityBannerDismissed(true);
        },
        buttons));
    row->addWidget(buttons);
    return banner;
}

// The camera banner shows whenever the camera is unauthorised. The accessibility banner needs both
// an untrusted state and no dismissal: untrusted and dismissed hides it, and trusted hides it
// either way.
void DashboardView::refreshPermissionBanners() {
    if (!appState_) return;
    cameraBanner_->setVisible(!appState_->isCameraAuthorized());
    accessibilityBanner_->setVisible(!appState_->isAccessibilityTrusted() &&
                                     !appState_->isAccessibilityBannerDismissed());
}

}  // namespace vanto
