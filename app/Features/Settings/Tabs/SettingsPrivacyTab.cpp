/*
 * Builds the Privacy tab as three stacked cards: camera access, input-injection access, and the
 * data-retention statement. Each permission card has a badge and two buttons. The badges show the
 * authorization flags held by appState. `refresh` redraws them once at construction and again
 * whenever either flag's change signal fires. The refresh buttons only ask appState to re-read the
 * permissions, so any new result reaches the badges through those same signals.
 */
#include "Features/Settings/Tabs/SettingsPrivacyTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/ButtonLooks.h"
#include "Features/Common/CardHeader.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/ScreenServices.h"
#include "Features/Common/Text.h"
#include "Features/Settings/Components/SettingsCard.h"

namespace vanto {

namespace {

constexpr int kCardSpacingPixels = 10;
constexpr int kButtonSpacingPixels = 8;
constexpr int kRetentionCardSpacingPixels = 8;
constexpr int kParagraphLineSpacingPixels = 3;
// The badge fill is the badge's own green or red at 8% opacity, giving a light tint behind the
// coloured text and dot.
constexpr double kBadgeFillOpacity = 0.08;

// The same look serves at creation, with `granted` false, and on every refresh, so a badge's
// colour depends only on the flag it shows.
ChipLook badgeLook(bool granted) {
    const QColor color = granted ? Color::systemGreen() : Color::systemRed();
    ChipLook look;
    look.textStyle = TextStyle::semibold(11);
    look.textColor = color;
    look.fill = Color::withOpacity(color, kBadgeFillOpacity);
    look.cornerRadius = 6;
    look.padded(8, 4).withDot(color, 8);
    return look;
}

}  // namespace

SettingsPrivacyTab::SettingsPrivacyTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent)
    : SettingsTab(appState, services, parent) {
    // `permissionCard` appends its card to the column itself, so the call order here decides the
    // on-screen order: camera first, then accessibility.
    camera_ = permissionCard("Camera Access", "Required for on-device hand pose detection.",
                             [this] { this->services().openCameraPrivacySettings(); });
    accessibility_ = permissionCard("Accessibility Trust",
                                    "Required to move the system cursor and click across apps (X11 XTest or "
                                    "/dev/uinput).",
                                    [this] { this->services().openAccessibilitySettings(); });

    // Added after both permission cards, so the retention statement sits last in the tab.
    auto* retention = new SettingsCard(this);
    auto* layout = retention->column(kRetentionCardSpacingPixels);
    layout->addWidget(
        makeText("Zero Data Retention Guarantee", TextStyle::semibold(13), Color::hex(palette::ink), retention));
    layout->addWidget(new TextBlock(
        "Vanto operates 100% locally on your computer. Video frames captured by your camera are analyzed entirely "
        "in volatile RAM by an on-device hand model and discarded immediately after joint detection. Zero photos, "
        "video frames, or biometric patterns are stored or transmitted.",
        TextStyle::regular(11), Color::hex(palette::secondaryText), retention, kParagraphLineSpacingPixels));
    column()->addWidget(retention);

    // Either signal triggers a full `refresh`, which reads both flags, so each change redraws both
    // badges.
    connect(&appState, &AppLifecycleManager::isCameraAuthorizedChanged, this, &SettingsPrivacyTab::refresh);
    connect(&appState, &AppLifecycleManager::isAccessibilityTrustedChanged, this, &SettingsPrivacyTab::refresh);
    // Needed because each badge is created with empty text; without this call it would stay blank
    // until a permission signal fires.
    refresh();
}

SettingsPrivacyTab::PermissionCard SettingsPrivacyTab::permissionCard(const QString& title, const QString& subtitle,
                                                                       std::function<void()> onOpen) {
    PermissionCard parts;
    auto* card = new SettingsCard(this);
    auto* layout = card->column(kCardSpacingPixels);

    auto* top = new QWidget(card);
    auto* topLayout = rowLayout(top);
    // Stretch factor 1 gives the header all spare width, which pushes the badge to the right edge.
    topLayout->addWidget(new CardHeader(title, subtitle, top), 1);
    // Created with no text and the red look; `refresh` supplies the text.
    parts.badge = new Pill({}, badgeLook(false), top);
    topLayout->addWidget(parts.badge, 0, Qt::AlignVCenter);
    layout->addWidget(top);

    auto* buttons = new QWidget(card);
    auto* buttonLayout = rowLayout(buttons, kButtonSpacingPixels);
    parts.openButton = new PlainButton("Open System Settings", darkButtonLook(10, 5), std::move(onOpen), buttons);
    // The result is not read here: a changed permission arrives through the signals connected in
    // the constructor.
    parts.refreshButton =
        new PlainButton("Refresh Status", lightButtonLook(Qt::white, 10, 5), [this] { appState().refreshPermissions(); }, buttons);
    buttonLayout->addWidget(parts.openButton);
    buttonLayout->addWidget(parts.refreshButton);
    buttonLayout->addStretch();
    layout->addWidget(buttons);

    column()->addWidget(card);
    return parts;
}

void SettingsPrivacyTab::refresh() {
    // Sets both the label and the colours, so a badge never shows "Authorized" in red or the
    // reverse.
    const auto show = [](Pill* badge, bool granted) {
        badge->setText(granted ? "Authorized" : "Required");
        badge->setLook(badgeLook(granted));
    };
    show(camera_.badge, appState().isCameraAuthorized());
    show(accessibility_.badge, appState().isAccessibilityTrusted());
}

}  // namespace vanto
