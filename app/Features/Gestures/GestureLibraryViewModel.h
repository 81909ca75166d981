#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QObject>

#include "Configuration/GestureBinding.h"

namespace vanto {

/// How many bindings a list holds, in all and per category (in the order of the categories).
struct BindingCounts {
    int total = 0;
    std::array<int, kAllGestureCategories.size()> perCategory{};

    int inCategory(GestureCategory category) const { return perCategory[static_cast<std::size_t>(category)]; }
    static BindingCounts of(const std::vector<GestureBinding>& bindings);
};

/// The gesture library's own state: the category its cards are narrowed to. None (the start)
/// shows every binding. It lives as long as the library's screen and is never stored.
class GestureLibraryViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<GestureCategory>& selectedCategory() const { return selectedCategory_; }
    void setSelectedCategory(std::optional<GestureCategory> category);

    /// Whether a binding's card is shown under the current filter.
    bool shows(const GestureBinding& binding) const {
        return !selectedCategory_ || *selectedCategory_ == binding.category;
    }

signals:
    void selectedCategoryChanged();

private:
    std::optional<GestureCategory> selectedCategory_;
};

}  // namespace vanto
