/*
 * Builds the Pointer tab: a live preview and the overlay switch, then a controls block. The block
 * holds the style and theme chips, the size and opacity sliders and the ripple switch. It is shown
 * only while the overlay is enabled. The tab re-checks that once at construction and again on
 * every settings change. Chips are created without a parent, and chipSection later moves each into
 * its row.
 */
#include "Features/Settings/Tabs/SettingsPointerTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/ButtonLooks.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/Text.h"
#include "Features/Settings/Components/PointerStudioPreview.h"
#include "Features/Settings/Components/SettingsFieldBindings.h"

namespace vanto {

namespace {

constexpr int kTabSpacingPixels = 18;
constexpr int kSectionSpacingPixels = 8;
constexpr int kChipSpacingPixels = 8;
constexpr double kSwatchDiameterPixels = 10;

ChipLook pointerChipLook(bool selected) {
    return choiceChipLook(selected, Color::hex(palette::cardFill), Color::hex(palette::secondaryText), 10, 6);
}

ChipLook swatchChipLook(bool selected, PointerTheme theme) {
    ChipLook look = pointerChipLook(selected);
    look.withDot(Color::hex(hexColor(theme)), kSwatchDiameterPixels);
    return look;
}

}  // namespace

SettingsPointerTab::SettingsPointerTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent)
    : SettingsTab(appState, services, parent, kTabSpacingPixels) {
    preview_ = new PointerStudioPreview(appState, this);
    column()->addWidget(preview_);
    addToggle("Enable Floating Pointer Overlay HUD",
              "Projects a system-level hardware reticle over apps following your index finger.",
              pointerField(appState, &PointerSettings::isEnabled));

    pointerControls_ = new QWidget(this);
    // Uses the same 18-pixel spacing inside the block as the column outside it, so its rows line
    // up with the rest of the tab.
    auto* controls = columnLayout(pointerControls_, kTabSpacingPixels);
    column()->addWidget(pointerControls_);

    for (CustomPointerStyle style : kAllCustomPointerStyles) {
        // No parent is given here; chipSection reparents the chip into its line.
        styleChips_.push_back(choiceChip(QString::fromUtf8(title(style)), pointerChipLook(true),
                                         pointerChipLook(false), pointerField(appState, &PointerSettings::style),
                                         style));
    }
    controls->addWidget(chipSection("Reticle Style", styleChips_, pointerControls_));

    for (PointerTheme theme : kAllPointerThemes) {
        // Each theme chip shows a 10-pixel dot in its theme's colour, selected or not.
        themeChips_.push_back(choiceChip(QString::fromUtf8(title(theme)), swatchChipLook(true, theme),
                                         swatchChipLook(false, theme), pointerField(appState, &PointerSettings::theme),
                                         theme));
    }
    controls->addWidget(chipSection("Color Palette", themeChips_, pointerControls_));

    // Passing controls places the row inside the block that hides with the overlay switch.
    addSlider({"Pointer Size", "Physical pixel diameter of the reticle glyph.", {16, 56}, 2, "%.0f", " px"},
              pointerField(appState, &PointerSettings::size), controls);
    // Shown and edited in percent, stored as the fraction (0.85 shows as 85%).
    addSlider({"Pointer Opacity", "Translucency level of the floating HUD reticle.", {30, 100}, 5, "%.0f%%", ""},
              percentOf(pointerField(appState, &PointerSettings::opacity)), controls);
    addToggle("Pinch Contraction & Click Ripple Pulse",
              "Visual spring compression on pinch and expanding ring pulse on mouse click.",
              pointerField(appState, &PointerSettings::showClickRipple), controls);

    // The callback only toggles visibility; the first call just below covers the state at
    // construction.
    onSettingsChanged([this] { refresh(); });
    refresh();
}

QWidget* SettingsPointerTab::chipSection(const QString& heading, std::vector<ChipButton*> chips, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* layout = columnLayout(section, kSectionSpacingPixels);
    layout->addWidget(makeText(heading, TextStyle::semibold(13), Color::hex(palette::ink), section));
    auto* line = new QWidget(section);
    auto* lineLayout = rowLayout(line, kChipSpacingPixels);
    for (ChipButton* chip : chips) {
        // Moves the chip into this line; the caller's vector still points at the same chips.
        chip->setParent(line);
        lineLayout->addWidget(chip);
    }
    lineLayout->addStretch();
    layout->addWidget(line);
    return section;
}

void SettingsPointerTab::refresh() {
    // Hides or shows the chips, sliders and ripple switch together; the overlay switch sits
    // outside the block, so it stays usable to turn the overlay back on.
    pointerControls_->setVisible(appState().settings().pointer.isEnabled);
}

}  // namespace vanto
