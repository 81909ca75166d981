#pragma once

#include <array>

#include <QPointer>

#include "Configuration/PointerSettings.h"
#include "Features/Common/CardSurface.h"

class QLabel;

namespace vanto {

class AppLifecycleManager;
class ChipButton;
class CustomSliderBar;
class ScreenServices;
class ToggleSwitch;

/// The dashboard's pointer card: a switch for the floating pointer and, while it is on, the
/// pointer style chips and the size slider. Every edit writes the published settings and saves
/// them once.
class DashboardPointerCard : public CardSurface {
    Q_OBJECT
public:
    static constexpr double kSizeLowerBound = 16;
    static constexpr double kSizeUpperBound = 48;
    static constexpr double kSizeStep = 2;

    DashboardPointerCard(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);

    /// The size text: the size cut to a whole number of pixels ("27px" for 27.9).
    static QString sizeText(double size);

    // Parts, for tests.
    ToggleSwitch* enabledSwitch() const { return switch_; }
    /// The style and size rows, shown while the pointer is on.
    QWidget* styleRow() const { return styleRow_; }
    QWidget* sizeRow() const { return sizeRow_; }
    const std::array<ChipButton*, kAllCustomPointerStyles.size()>& styleChips() const { return chips_; }
    CustomSliderBar* sizeSlider() const { return slider_; }
    QLabel* sizeLabel() const { return sizeText_; }

private:
    ChipButton* styleChip(CustomPointerStyle style, QWidget* parent);
    void refresh();

    QPointer<AppLifecycleManager> appState_;
    ScreenServices& services_;
    ToggleSwitch* switch_ = nullptr;
    QWidget* styleRow_ = nullptr;
    QWidget* sizeRow_ = nullptr;
    std::array<ChipButton*, kAllCustomPointerStyles.size()> chips_{};
    CustomSliderBar* slider_ = nullptr;
    QLabel* sizeText_ = nullptr;
};

}  // namespace vanto
