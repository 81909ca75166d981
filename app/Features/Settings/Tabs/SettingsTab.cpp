/*
 * Base for the settings tabs: it lays out a column and holds a list of refresh callbacks. The
 * helpers create rows and chips whose edits call `save()`, place them in a layout, and register
 * each one's redraw. One `settingsChanged` connection then runs every registered redraw, in
 * registration order.
 */
#include "Features/Settings/Tabs/SettingsTab.h"

#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/SettingsBinding.h"
#include "Features/Common/Text.h"
#include "Features/Settings/Components/SettingsSliderRow.h"
#include "Features/Settings/Components/SettingsToggleRow.h"

namespace vanto {

SettingsTab::SettingsTab(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent,
                         int spacingPixels)
    : QWidget(parent), appState_(appState), services_(services) {
    column_ = columnLayout(this, spacingPixels);
    // This single connection serves every control; controls join through `onSettingsChanged`
    // rather than connecting themselves.
    connect(&appState, &AppLifecycleManager::settingsChanged, this, [this] {
        for (const auto& refresh : refreshers_) refresh();
    });
}

void SettingsTab::save() { saveSettings(appState_, services_); }

SettingsSliderRow* SettingsTab::addSlider(const SliderRowSpec& spec, Binding<double> value, QVBoxLayout* layout) {
    auto* row = new SettingsSliderRow(spec.title, spec.subtitle, std::move(value), spec.range, spec.step, spec.format,
                                      spec.unit, [this] { save(); }, this);
    (layout ? layout : column_)->addWidget(row);
    onSettingsChanged([row] { row->refresh(); });
    return row;
}

SettingsToggleRow* SettingsTab::addToggle(const QString& title, const QString& subtitle, Binding<bool> isOn,
                                          QVBoxLayout* layout) {
    auto* row = new SettingsToggleRow(title, subtitle, std::move(isOn), [this] { save(); }, this);
    (layout ? layout : column_)->addWidget(row);
    onSettingsChanged([row] { row->refresh(); });
    return row;
}

ChipButton* SettingsTab::savingChip(const QString& text, const ChipLook& selectedLook, const ChipLook& normalLook,
                                    std::function<bool()> isSelected, std::function<void()> select,
                                    QWidget* parent) {
    auto* chip = new ChipButton(text, selectedLook, normalLook, std::move(isSelected),
                                [this, select = std::move(select)] {
                                    // `select` runs before `save`, so the stored settings already
                                    // contain the chosen value.
                                    select();
                                    save();
                                },
                                parent);
    onSettingsChanged([chip] { chip->refresh(); });
    return chip;
}

// Callbacks are only appended, never removed, so each control added stays registered for the tab's
// whole life.
void SettingsTab::onSettingsChanged(std::function<void()> refresh) { refreshers_.push_back(std::move(refresh)); }

}  // namespace vanto
