/*
 * Builds the sensitivity card: the value text, a slider, a wrapping row of preset chips, and an
 * adaptive-acceleration checkbox with a label that can be clicked. The slider, chips and checkbox
 * write the settings through settingsField bindings and save once per edit. refresh, tied to
 * settingsChanged, brings the value text, the slider, the chips and the checkbox in line with the
 * saved settings. The checkbox writes only from its clicked signal, and setChecked in refresh does
 * not emit that signal. This way showing a value never writes it back.
 */
#include "Features/Dashboard/DashboardSensitivityCard.h"

#include <cmath>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "Features/Common/ButtonLooks.h"
#include "Features/Common/Color.h"
#include "Features/Common/FlowLayout.h"
#include "Features/Common/FocusRing.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/SettingsBinding.h"
#include "Features/Common/TitleStack.h"
#include "Features/Common/CustomSliderBar.h"

namespace vanto {

namespace {

/// A wrapping label that reports clicks.
class ClickableText : public TextBlock {
public:
    // Wraps the text and shows a pointing-hand cursor so the label reads as part of the checkbox.
    ClickableText(const QString& text, TextStyle style, const QColor& color, std::function<void()> onClick,
                  QWidget* parent)
        : TextBlock(text, style, color, parent), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Fires only when the left button is released inside the label, so pressing and then
        // dragging off before release clicks nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
    }

private:
    std::function<void()> onClick_;
};

// A selected chip and an unselected chip differ only in the look that choiceChipLook picks by
// `selected`.
ChipLook presetLook(bool selected) {
    return choiceChipLook(selected, Qt::white, Color::hex(palette::secondaryText), 8, 4).rounded(6);
}

}  // namespace

DashboardSensitivityCard::DashboardSensitivityCard(AppLifecycleManager& appState, ScreenServices& services,
                                                   QWidget* parent)
    : CardSurface(16, Color::hex(palette::cardFill), 12, parent), appState_(&appState), services_(services) {
    setObjectName("DashboardSensitivityCard");
    QVBoxLayout* column = this->column(14);

    // Shows the current multiplier in the heading row; refresh fills it in.
    valueText_ = makeText(QString(), TextStyle::semibold(13).mono(), Color::hex(palette::ink), this);
    column->addWidget(headingRow(new TitleStack("Cursor Sensitivity", TextStyle::semibold(14),
                                                "Navigation speed multiplier across displays.", TextStyle::regular(11),
                                                2, this),
                                 {valueText_}, this));

    // Binds the slider to cursorSensitivity within kLowerBound to kUpperBound in steps of kStep;
    // its function saves the settings.
    slider_ = new CustomSliderBar(settingsField(appState, &VantoSettings::cursorSensitivity),
                                  {kLowerBound, kUpperBound}, kStep, [this] { saveSettings(*appState_, services_); },
                                  this);
    column->addWidget(slider_);

    // The chips continue on a second line when the card is narrow.
    auto* presets = new QWidget(this);
    auto* presetRow = new FlowLayout(presets, 6, 6);
    // Chip i is made from preset i, so chips_ and kPresets stay in the same order.
    for (std::size_t i = 0; i < kPresets.size(); ++i) {
        chips_[i] = presetChip(kPresets[i]);
        presetRow->addWidget(chips_[i]);
    }
    column->addWidget(presets);

    // A checkbox whose label wraps; a click on the label toggles it too.
    auto* accelerationRow = new QWidget(this);
    QHBoxLayout* checkboxRow = rowLayout(accelerationRow, 6);
    acceleration_ = new QCheckBox(accelerationRow);
    acceleration_->setCursor(Qt::PointingHandCursor);
    // The focus ring follows the style's indicator box, not the whole checkbox widget.
    FocusRing::drawOver(*acceleration_, [](const QWidget& box) {
        QStyleOptionButton option;
        option.initFrom(&box);
        return FocusRing::inside(QRectF(box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box)), 0);
    });
    checkboxRow->addWidget(acceleration_, 0, Qt::AlignTop);
    auto* label = new ClickableText("Adaptive Power Curve (Damp small jitters, boost sweeps)", TextStyle::regular(11),
                                    Color::hex("555555"), [this] { acceleration_->click(); }, accelerationRow);
    checkboxRow->addWidget(label, 1);
    // Only the user's clicks write and save; a change made elsewhere is only shown.
    connect(acceleration_, &QCheckBox::clicked, this, [this](bool checked) {
        settingsField(*appState_, &VantoSettings::isAdaptiveAcceleration).set(checked);
        saveSettings(*appState_, services_);
    });
    column->addWidget(accelerationRow);

    connect(&appState, &AppLifecycleManager::settingsChanged, this, &DashboardSensitivityCard::refresh);
    refresh();
}

bool DashboardSensitivityCard::isPresetSelected(double sensitivity, double presetValue) {
    // Compares with a tolerance instead of equality, because a slider value reached by steps may
    // be only close to a preset value; the chip counts as selected when the difference is below
    // kPresetTolerance.
    return std::abs(sensitivity - presetValue) < kPresetTolerance;
}

ChipButton* DashboardSensitivityCard::presetChip(const Preset& preset) {
    const double value = preset.value;
    return new ChipButton(
        QString::fromUtf8(preset.title.data(), static_cast<qsizetype>(preset.title.size())), presetLook(true),
        presetLook(false), [this, value] { return appState_ && isPresetSelected(appState_->settings().cursorSensitivity, value); },
        [this, value] {
            settingsField(*appState_, &VantoSettings::cursorSensitivity).set(value);
            saveSettings(*appState_, services_);
        },
        this);
}

void DashboardSensitivityCard::refresh() {
    if (!appState_) return;
    const VantoSettings& settings = appState_->settings();
    // Two decimals and an "x", so 1.5 reads "1.50x".
    valueText_->setText(formatted("%.2fx", settings.cursorSensitivity));
    slider_->update();
    for (ChipButton* chip : chips_) chip->refresh();
    // setChecked does not emit clicked, so this update does not save again or loop back into
    // refresh.
    acceleration_->setChecked(settings.isAdaptiveAcceleration);
}

}  // namespace vanto
