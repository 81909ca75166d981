#pragma once

#include "Features/Common/CardSurface.h"

namespace vanto {

/// The card of the settings tabs: a card surface padded 14 pixels, filled "FAFAFA", corner
/// radius 10. The setting rows and the tabs' own cards are built on it.
class SettingsCard : public CardSurface {
    Q_OBJECT
public:
    static constexpr int kPaddingPixels = 14;
    static constexpr double kCornerRadiusPixels = 10;

    explicit SettingsCard(QWidget* parent = nullptr);
};

}  // namespace vanto
