/*
 * Hands the card surface the settings card's padding, card fill colour and corner radius.
 */
#include "Features/Settings/Components/SettingsCard.h"

#include "Features/Common/Color.h"

namespace vanto {

SettingsCard::SettingsCard(QWidget* parent)
    : CardSurface(kPaddingPixels, Color::hex(palette::cardFill), kCornerRadiusPixels, parent) {}

}  // namespace vanto
