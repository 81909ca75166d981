#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Configuration/GestureBinding.h"

class QGridLayout;

namespace vanto {

class AppLifecycleManager;
class ChipButton;
class GestureCard;
class GestureLibraryViewModel;
class PlainButton;
class ScreenServices;

/// The "Gestures" section: a card per gesture binding of the published settings, narrowed by a
/// row of category filters, each card with its switch and its menu of actions, and "Reset
/// Defaults" to bring the factory bindings back. Every edit writes the bindings and saves the
/// settings at once. Any change of the published settings redraws the counts and the cards.
class GestureLibraryView : public QWidget {
    Q_OBJECT
public:
    GestureLibraryView(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent = nullptr);

    GestureLibraryViewModel& viewModel() const { return *viewModel_; }

    // Parts, for tests.
    PlainButton* resetButton() const { return resetButton_; }
    /// The filter pills: All first, then one per category in their order.
    const std::vector<ChipButton*>& filterPills() const { return filterPills_; }
    /// The cards shown, in grid order.
    const std::vector<GestureCard*>& cards() const { return cards_; }
    QGridLayout* grid() const { return grid_; }

private:
    QWidget* makeHeader();
    QWidget* makeFilterBar();
    void resetDefaults();
    void refresh();
    void rebuildCards();
    /// Writes one element of the bindings through `edit`, then saves the settings.
    void editBinding(std::size_t index, const std::string& id, const std::function<void(GestureBinding&)>& edit);

    QPointer<AppLifecycleManager> appState_;
    ScreenServices& services_;
    GestureLibraryViewModel* viewModel_;
    PlainButton* resetButton_ = nullptr;
    std::vector<ChipButton*> filterPills_;
    QWidget* gridHost_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<GestureCard*> cards_;
    /// Which element of the bindings each shown card stands for: its place in the list and its id.
    std::vector<std::pair<std::size_t, std::string>> shownElements_;
};

}  // namespace vanto
