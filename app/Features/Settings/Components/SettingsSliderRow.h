#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Features/Common/Binding.h"
#include "Features/Settings/Components/SettingsCard.h"
#include "Features/Common/CustomSliderBar.h"

class QLabel;

namespace vanto {

class CardHeader;

/// A settings card with a heading, the current value as text and the application's slider. The
/// slider writes through `value` and calls `onCommit` on every step of a press or drag; the
/// value text is `format` (printf-style, one floating-point conversion, never locale dependent)
/// applied to the value, followed by `unit` (which carries its own leading space where one is
/// wanted). The row keeps no value of its own: `refresh()` redraws it after a change made
/// elsewhere, and that never writes or commits.
class SettingsSliderRow : public SettingsCard {
    Q_OBJECT
public:
    /// Space between the heading line and the slider.
    static constexpr int kSpacingPixels = 10;

    SettingsSliderRow(const QString& title, const std::optional<QString>& subtitle, Binding<double> value,
                      CustomSliderBar::Range range, double step, std::string format, std::string unit,
                      std::function<void()> onCommit, QWidget* parent = nullptr);

    CardHeader* header() const { return header_; }
    QLabel* valueText() const { return valueText_; }
    CustomSliderBar* slider() const { return slider_; }

    /// Redraws the value text and the slider from the binding.
    void refresh();

private:
    Binding<double> value_;
    std::string format_;
    std::string unit_;
    CardHeader* header_;
    QLabel* valueText_;
    CustomSliderBar* slider_;
};

}  // namespace vanto
