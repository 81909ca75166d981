#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "Features/Common/Binding.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/CustomSliderBar.h"

class QVBoxLayout;

namespace vanto {

class AppLifecycleManager;
class ScreenServices;
class SettingsSliderRow;
class SettingsToggleRow;

/// What a slider row of a tab shows: heading, slider range and step, value format and unit.
struct SliderRowSpec {
    QString title;
    std::optional<QString> subtitle;
    CustomSliderBar::Range range;
    double step;
    std::string format;
    std::string unit;
};

/// The common ground of the settings tabs: a column of cards over the shared state object. Every
/// row added here saves the published settings after each of its edits, and every control the
/// tab registers is redrawn (never written) when the published settings change.
class SettingsTab : public QWidget {
    Q_OBJECT
public:
    /// The space between the cards of a tab, unless the tab asks for another.
    static constexpr int kSpacingPixels = 16;

    SettingsTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent,
                int spacingPixels = kSpacingPixels);

protected:
    AppLifecycleManager& appState() const { return appState_; }
    ScreenServices& services() const { return services_; }
    QVBoxLayout* column() const { return column_; }

    /// The tabs' one commit action: stores the published settings as they are now.
    void save();

    /// A slider row in `layout` (the tab's column unless given) that saves after every step.
    SettingsSliderRow* addSlider(const SliderRowSpec& spec, Binding<double> value, QVBoxLayout* layout = nullptr);
    /// A switch row in `layout` (the tab's column unless given) that saves after every change.
    SettingsToggleRow* addToggle(const QString& title, const QString& subtitle, Binding<bool> isOn,
                                 QVBoxLayout* layout = nullptr);
    /// A chip of a family that picks one value for `field`: selected while the field holds `value`;
    /// a tap writes `value` and saves. It is redrawn when the published settings change.
    template <typename T>
    ChipButton* choiceChip(const QString& text, const ChipLook& selectedLook, const ChipLook& normalLook,
                           Binding<T> field, T value, QWidget* parent = nullptr) {
        return savingChip(text, selectedLook, normalLook, [field, value] { return field() == value; },
                          [field, value] { field.set(value); }, parent);
    }
    /// Runs `refresh` whenever the published settings change.
    void onSettingsChanged(std::function<void()> refresh);

private:
    ChipButton* savingChip(const QString& text, const ChipLook& selectedLook, const ChipLook& normalLook,
                           std::function<bool()> isSelected, std::function<void()> select, QWidget* parent);

    AppLifecycleManager& appState_;
    ScreenServices& services_;
    QVBoxLayout* column_;
    std::vector<std::function<void()>> refreshers_;
};

}  // namespace vanto
