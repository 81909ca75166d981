/*
 * Counts bindings per category and holds the filter selection, signalling only real changes.
 */
#include "Features/Gestures/GestureLibraryViewModel.h"

namespace vanto {

BindingCounts BindingCounts::of(const std::vector<GestureBinding>& bindings) {
    BindingCounts counts;
    counts.total = static_cast<int>(bindings.size());
    // The enum value is used as the array index, so it must lie within 0 to the category count
    // minus 1.
    for (const auto& binding : bindings) ++counts.perCategory[static_cast<std::size_t>(binding.category)];
    return counts;
}

void GestureLibraryViewModel::setSelectedCategory(std::optional<GestureCategory> category) {
    // Setting the same category again emits nothing, so pressing the already selected chip causes
    // no refresh.
    if (category == selectedCategory_) return;
    selectedCategory_ = category;
    emit selectedCategoryChanged();
}

}  // namespace vanto
