#pragma once

#include <functional>
#include <optional>

#include "Features/Common/Binding.h"
#include "Features/Settings/Components/SettingsCard.h"

namespace vanto {

class CardHeader;
class ToggleSwitch;

/// A settings card with a heading and a switch bound to `isOn`. A click on the switch writes the
/// flipped value and then calls `onCommit` once, when the value did change. The row keeps no
/// value of its own: `refresh()` redraws the switch after a change made elsewhere, and that never
/// writes or commits.
class SettingsToggleRow : public SettingsCard {
    Q_OBJECT
public:
    SettingsToggleRow(const QString& title, const std::optional<QString>& subtitle, Binding<bool> isOn,
                      std::function<void()> onCommit, QWidget* parent = nullptr);

    CardHeader* header() const { return header_; }
    ToggleSwitch* toggle() const { return toggle_; }

    /// Redraws the switch from the binding.
    void refresh();

private:
    void flip();

    Binding<bool> isOn_;
    std::function<void()> onCommit_;
    CardHeader* header_;
    ToggleSwitch* toggle_;
};

}  // namespace vanto
