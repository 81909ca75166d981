#pragma once

#include <array>
#include <vector>

#include <QWidget>

namespace vanto {

class AppLifecycleManager;
class ScreenServices;
class ScrollPage;
class SettingsViewModel;

/// The settings section of the main window: a bar of seven text tabs, a divider and a scrolling
/// page that shows the selected tab. The view keeps only the selected tab; the main window makes
/// a new view each time the section is entered, so it always opens on "Cursor".
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<const char*, 7> kTabs = {"Cursor",  "Pointer", "Gestures", "Scrolling",
                                                          "System",  "Privacy", "Advanced"};

    SettingsView(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);

    SettingsViewModel& viewModel() const { return *viewModel_; }
    /// The tab buttons, in the order of `kTabs`.
    const std::vector<QWidget*>& tabButtons() const { return tabButtons_; }
    /// The tab view shown now.
    QWidget* currentTab() const { return currentTab_; }

    /// The tab view for a tab name; any name other than the first six gives the Advanced tab.
    static QWidget* makeTab(const QString& name, AppLifecycleManager& appState, ScreenServices& services,
                            QWidget* parent);

private:
    QWidget* tabBar();
    void showSelectedTab();

    AppLifecycleManager& appState_;
    ScreenServices& services_;
    SettingsViewModel* viewModel_;
    std::vector<QWidget*> tabButtons_;
    ScrollPage* page_;
    QWidget* currentTab_ = nullptr;
};

}  // namespace vanto
