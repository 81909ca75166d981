/*
 * Builds a card whose top line holds the heading and the value text, with the slider beneath. The
 * row keeps one copy of the binding and hands the slider the other. After each commit from the
 * slider the row redraws itself from its own copy, then calls the caller's callback. The text
 * therefore shows the value as the binding holds it, not the value the slider asked for.
 */
#include "Features/Settings/Components/SettingsSliderRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Features/Common/CardHeader.h"
#include "Features/Common/Color.h"
#include "Features/Common/Text.h"

namespace vanto {

SettingsSliderRow::SettingsSliderRow(const QString& title, const std::optional<QString>& subtitle,
                                     Binding<double> value, CustomSliderBar::Range range, double step,
                                     std::string format, std::string unit, std::function<void()> onCommit,
                                     QWidget* parent)
    : SettingsCard(parent),
      value_(value),
      format_(std::move(format)),
      unit_(std::move(unit)) {
    auto* layout = column(kSpacingPixels);
    auto* line = new QWidget(this);
    auto* lineLayout = rowLayout(line);
    header_ = new CardHeader(title, subtitle, line);
    // The heading takes the width the value text leaves, so a long subtitle wraps before it.
    lineLayout->addWidget(header_, 1);
    // Created empty; the refresh at the end of the constructor gives it its first text.
    valueText_ = makeText({}, TextStyle::semibold(13).mono(), Color::hex(palette::ink), line);
    lineLayout->addWidget(valueText_, 0, Qt::AlignVCenter);
    layout->addWidget(line);

    // refresh runs before onCommit, so the caller's callback already finds the row redrawn; an
    // empty onCommit is skipped.
    slider_ = new CustomSliderBar(std::move(value), range, step,
                                  [this, onCommit = std::move(onCommit)] {
                                      refresh();
                                      if (onCommit) onCommit();
                                  },
                                  this);
    layout->addWidget(slider_);
    refresh();
}

void SettingsSliderRow::refresh() {
    // The value is read back through the binding rather than taken from the slider, so a binding
    // that truncates or refuses a write shows what was kept.
    valueText_->setText(formatted(format_, value_()) + QString::fromStdString(unit_));
    slider_->update();
}

}  // namespace vanto
