/*
 * Keeps the selected tab name and signals only when the name really changes.
 */
#include "Features/Settings/SettingsViewModel.h"

namespace vanto {

void SettingsViewModel::setSelectedTab(const QString& tab) {
    if (selectedTab_ == tab) return;
    selectedTab_ = tab;
    emit selectedTabChanged();
}

}  // namespace vanto
