/*
 * Builds the pointer card: an on/off switch, one chip per pointer style, and a size slider with
 * its pixel text. None of the controls holds its own state. Each one reads the pointer settings
 * from the state object through a function, and on an edit writes through a pointerField binding
 * and then calls saveSettings once. refresh is tied to settingsChanged, so a change made anywhere
 * repaints the switch and the slider, reruns the chips' tests, shows or hides the style and size
 * rows, and rewrites the size text.
 */
#include "Features/Dashboard/DashboardPointerCard.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Features/Common/ButtonLooks.h"
#include "Features/Common/Color.h"
#include "Features/Common/FlowLayout.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/SettingsBinding.h"
#include "Features/Common/TitleStack.h"
#include "Features/Common/ToggleSwitch.h"
#include "Features/Common/CustomSliderBar.h"

namespace vanto {

namespace {

// One look for a selected chip and one for an unselected chip; each ChipButton gets both and
// chooses between them with its selected test.
ChipLook styleLook(bool selected) {
    ChipLook look = choiceChipLook(selected, Color::hex(palette::cardFill), Color::hex(palette::secondaryText), 8, 5);
    look.textStyle = TextStyle::medium(10);
    return look.rounded(6);
}

}  // namespace

DashboardPointerCard::DashboardPointerCard(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent)
    : CardSurface(16, Qt::white, 12, parent), appState_(&appState), services_(services) {
    setObjectName("DashboardPointerCard");
    QVBoxLayout* column = this->column(14);

    // The switch reads its state through the first function and calls the second when toggled; the
    // second reads the current value, stores its opposite and saves.
    switch_ = new ToggleSwitch([this] { return appState_ && appState_->settings().pointer.isEnabled; },
                               [this] {
                                   Binding<bool> enabled = pointerField(*appState_, &PointerSettings::isEnabled);
                                   enabled.set(!enabled());
                                   saveSettings(*appState_, services_);
                               },
                               this);
    column->addWidget(headingRow(new TitleStack("Pointer Overlay HUD", TextStyle::semibold(14),
                                                "Floating cursor ring with pinch feedback.", TextStyle::regular(11), 2,
                                                this),
                                 {switch_}, this));

    // The chips continue on a second line when the card is narrow.
    styleRow_ = new QWidget(this);
    auto* styles = new FlowLayout(styleRow_, 6, 6);
    // chips_ has one slot for each entry of kAllCustomPointerStyles, so index i always pairs a
    // chip with the same style.
    for (std::size_t i = 0; i < kAllCustomPointerStyles.size(); ++i) {
        chips_[i] = styleChip(kAllCustomPointerStyles[i], styleRow_);
        styles->addWidget(chips_[i]);
    }
    column->addWidget(styleRow_);

    sizeRow_ = new QWidget(this);
    QHBoxLayout* sizes = rowLayout(sizeRow_, 12);
    sizes->addWidget(makeText("Size", TextStyle::regular(11), Color::hex(palette::secondaryText), sizeRow_));
    // Binds the slider to the pointer size, limited to 16 to 48 in steps of 2; the slider's
    // function saves the settings.
    slider_ = new CustomSliderBar(pointerField(appState, &PointerSettings::size), {kSizeLowerBound, kSizeUpperBound},
                                  kSizeStep, [this] { saveSettings(*appState_, services_); }, sizeRow_);
    sizes->addWidget(slider_, 1);
    sizeText_ = makeText(QString(), TextStyle::regular(11).mono(), Color::hex(palette::secondaryText), sizeRow_);
    sizes->addWidget(sizeText_);
    column->addWidget(sizeRow_);

    // refresh is the only way the controls learn about outside changes.
    connect(&appState, &AppLifecycleManager::settingsChanged, this, &DashboardPointerCard::refresh);
    refresh();
}

QString DashboardPointerCard::sizeText(double size) {
    // std::trunc cuts toward zero before the cast, so 27.9 gives "27px" and never rounds up to 28.
    return QString::number(static_cast<long long>(std::trunc(size))) + "px";
}

ChipButton* DashboardPointerCard::styleChip(CustomPointerStyle style, QWidget* parent) {
    // Each chip captures its own style: it counts as selected when the saved style equals that
    // style, and a click stores that style and saves.
    return new ChipButton(
        QString::fromUtf8(title(style)), styleLook(true), styleLook(false),
        [this, style] { return appState_ && appState_->settings().pointer.style == style; },
        [this, style] {
            pointerField(*appState_, &PointerSettings::style).set(style);
            saveSettings(*appState_, services_);
        },
        parent);
}

void DashboardPointerCard::refresh() {
    if (!appState_) return;
    const PointerSettings& pointer = appState_->settings().pointer;
    // The switch takes its state from its own function, so repainting it is enough to show the new
    // value.
    switch_->update();
    // While the pointer is off, the style and size rows are hidden rather than disabled.
    styleRow_->setVisible(pointer.isEnabled);
    sizeRow_->setVisible(pointer.isEnabled);
    for (ChipButton* chip : chips_) chip->refresh();
    slider_->update();
    sizeText_->setText(sizeText(pointer.size));
}

}  // namespace vanto
