/*
 * Lays out a heading and a switch in one row. The switch asks the row for its state and calls flip
 * on a click. flip writes the opposite value and commits only when reading the binding back shows
 * a change.
 */
#include "Features/Settings/Components/SettingsToggleRow.h"

#include <QHBoxLayout>

#include "Features/Common/CardHeader.h"
#include "Features/Common/Color.h"
#include "Features/Common/Text.h"
#include "Features/Common/ToggleSwitch.h"

namespace vanto {

SettingsToggleRow::SettingsToggleRow(const QString& title, const std::optional<QString>& subtitle,
                                     Binding<bool> isOn, std::function<void()> onCommit, QWidget* parent)
    : SettingsCard(parent),
      isOn_(std::move(isOn)),
      onCommit_(std::move(onCommit)) {
    auto* layout = row(kDefaultSpacingPixels);
    header_ = new CardHeader(title, subtitle, this);
    layout->addWidget(header_, 1);
    // Both callbacks capture this; the switch is a Qt child of the row, so it is deleted with it.
    toggle_ = new ToggleSwitch([this] { return isOn_(); }, [this] { flip(); }, this);
    layout->addWidget(toggle_, 0, Qt::AlignVCenter);
}

void SettingsToggleRow::flip() {
    const bool before = isOn_();
    isOn_.set(!before);
    // A binding that refused the value leaves nothing to commit.
    if (isOn_() != before && onCommit_) onCommit_();
}

// Only repaints; the switch reads the binding itself when it draws.
void SettingsToggleRow::refresh() { toggle_->update(); }

}  // namespace vanto
