/*
 * Builds the Cursor tab: a mode card sized to its content, then sliders and a toggle bound
 * straight to settings fields. The mode card holds one choice chip for each tracking mode. All the
 * chips are bound to the same trackingMode field, and each selects its own mode. The chips are
 * kept in modeChips_ in the order of kAllTrackingModes.
 */
#include "Features/Settings/Tabs/SettingsCursorTab.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/ButtonLooks.h"
#include "Features/Common/CardHeader.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/SettingsBinding.h"
#include "Features/Common/Text.h"
#include "Features/Settings/Components/SettingsCard.h"

namespace vanto {

namespace {

constexpr int kModeCardSpacingPixels = 10;
constexpr int kChipSpacingPixels = 8;

/// A card that is as wide as its content: its heading's subtitle asks for the width of its one
/// line and wraps only when the tab is narrower.
class ContentWidthCard : public SettingsCard {
public:
    using SettingsCard::SettingsCard;
    // Widens the hint so the widest TextBlock fits on one line, plus the padding on both sides. A
    // 600-pixel line asks for 601 plus twice the padding.
    QSize sizeHint() const override {
        QSize hint = SettingsCard::sizeHint();
        // findChildren searches at any depth, so text blocks nested inside the header count too.
        for (const auto* text : findChildren<TextBlock*>()) {
            // The extra pixel keeps a measured width that rounds down from wrapping the last word.
            const int natural = QFontMetrics(text->font()).horizontalAdvance(text->text()) + 1;
            hint.setWidth(std::max(hint.width(), natural + 2 * padding()));
        }
        return hint;
    }
};

ChipLook modeChipLook(bool selected) {
    return choiceChipLook(selected, Qt::white, Color::hex(palette::ink), 12, 7);
}

}  // namespace

SettingsCursorTab::SettingsCursorTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent)
    : SettingsTab(appState, services, parent) {
    // The mode card keeps the width of its content; the rows below span the tab.
    auto* modeLine = new QWidget(this);
    // No spacing: the stretch after the card takes the rest of the line.
    auto* modeLayout = rowLayout(modeLine, 0);
    modeLayout->addWidget(modeCard(), 1);
    // The card has stretch 1 but a Maximum policy, so it stops at its hint and this stretch takes
    // the remaining width.
    modeLayout->addStretch(0);
    column()->addWidget(modeLine);

    // The braces give the title, subtitle, range, step, format and unit; the field binds directly
    // as a double, in 0.05 steps from 0.2 to 4.0.
    addSlider({"Cursor Sensitivity", "Direct multiplier mapping hand movement to cursor travel.", {0.2, 4.0}, 0.05,
               "%.2f", "x"},
              settingsField(appState, &VantoSettings::cursorSensitivity));
    addToggle("Adaptive Power Curve Acceleration",
              "Automatically damps micro-jitters during precision tasks while boosting rapid screen-wide sweeps.",
              settingsField(appState, &VantoSettings::isAdaptiveAcceleration));
    addSlider({"Smoothing Jitter Cutoff",
               "One Euro minimum cutoff frequency; lower values eliminate hand tremor when still.", {0.2, 3.0}, 0.1,
               "%.1f", " Hz"},
              settingsField(appState, &VantoSettings::smoothingMinCutoff));
    // Empty unit: the value text is the three-decimal number alone.
    addSlider({"Responsiveness Beta",
               "One Euro speed coefficient; higher values eliminate tracking lag during fast hand movements.",
               {0.001, 0.03}, 0.001, "%.3f", ""},
              settingsField(appState, &VantoSettings::smoothingBeta));
    addSlider({"Dead Zone Margin",
               "Ignores infinitesimal involuntary finger twitches when attempting to stay motionless.", {0.0, 0.02},
               0.001, "%.3f", ""},
              settingsField(appState, &VantoSettings::deadZoneRadius));
}

QWidget* SettingsCursorTab::modeCard() {
    auto* card = new ContentWidthCard(this);
    // Maximum horizontally: the card may shrink below its hint, letting the subtitle wrap, but
    // never grows beyond it.
    card->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* layout = card->column(kModeCardSpacingPixels);
    layout->addWidget(new CardHeader("Interaction Navigation Style",
                                     QString("Virtual Trackpad operates like a physical laptop touchpad in the air. "
                                             "Direct Pointer maps absolute camera bounds to your screen."),
                                     card));
    auto* chips = new QWidget(card);
    auto* chipLayout = rowLayout(chips, kChipSpacingPixels);
    for (TrackingMode mode : kAllTrackingModes) {
        // Each chip gets its own binding to trackingMode with the mode it stands for; the selected
        // look is passed before the unselected one.
        auto* chip = choiceChip(QString::fromUtf8(title(mode)), modeChipLook(true), modeChipLook(false),
                                settingsField(appState(), &VantoSettings::trackingMode), mode, chips);
        chipLayout->addWidget(chip);
        modeChips_.push_back(chip);
    }
    chipLayout->addStretch();
    layout->addWidget(chips);
    return card;
}

}  // namespace vanto
