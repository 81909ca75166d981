#pragma once

#include <array>
#include <string_view>

#include <QPointer>

#include "Features/Common/CardSurface.h"

class QCheckBox;
class QLabel;

namespace vanto {

class AppLifecycleManager;
class ChipButton;
class CustomSliderBar;
class ScreenServices;

/// The dashboard's cursor sensitivity card: the value, a slider, four preset chips and the
/// adaptive acceleration checkbox. Every edit writes the published settings and saves them once.
class DashboardSensitivityCard : public CardSurface {
    Q_OBJECT
public:
    struct Preset {
        std::string_view title;
        double value;
    };
    static constexpr std::array<Preset, 4> kPresets = {{{"0.7x", 0.7}, {"1.15x", 1.15}, {"2.0x", 2.0}, {"3.0x", 3.0}}};
    static constexpr double kLowerBound = 0.2;
    static constexpr double kUpperBound = 4.0;
    static constexpr double kStep = 0.05;
    /// A preset is lit while the sensitivity lies closer to it than this.
    static constexpr double kPresetTolerance = 0.05;

    DashboardSensitivityCard(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);

    /// Whether the preset of `presetValue` is lit at `sensitivity`.
    static bool isPresetSelected(double sensitivity, double presetValue);

    // Parts, for tests.
    QLabel* valueText() const { return valueText_; }
    CustomSliderBar* slider() const { return slider_; }
    const std::array<ChipButton*, 4>& presetChips() const { return chips_; }
    QCheckBox* accelerationCheckbox() const { return acceleration_; }

private:
    ChipButton* presetChip(const Preset& preset);
    void refresh();

    QPointer<AppLifecycleManager> appState_;
    ScreenServices& services_;
    QLabel* valueText_ = nullptr;
    CustomSliderBar* slider_ = nullptr;
    std::array<ChipButton*, 4> chips_{};
    QCheckBox* acceleration_ = nullptr;
};

}  // namespace vanto
