/*
 * Builds the gesture library screen: a scrolling page with a header, a row of category filter
 * chips that scrolls sideways, and a two-column grid of GestureCard widgets. `refresh` runs once
 * at construction, then on every `settingsChanged` and every filter change. It relabels the chips
 * with counts, works out which bindings the view model shows, and either rebuilds every card or
 * only hands the existing cards their bindings again. Card switches and menus reach the settings
 * only through `editBinding`, which edits and saves. Reset Defaults saves the same way, and the
 * cards change only when `refresh` runs again.
 */
#include "Features/Gestures/GestureLibraryView.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/ScrollPage.h"
#include "Features/Common/SettingsBinding.h"
#include "Features/Common/Text.h"
#include "Features/Gestures/GestureCard.h"
#include "Features/Gestures/GestureLibraryViewModel.h"

namespace vanto {

namespace {

constexpr int kPagePaddingPixels = 32;
constexpr int kPageSpacingPixels = 24;
constexpr int kGridSpacingPixels = 16;
// Cards fill the grid row by row: card i goes to row i / 2, column i % 2, so card 5 lands in row
// 2, column 1.
constexpr int kGridColumns = 2;
constexpr int kGridColumnMinimumPixels = 10;
constexpr int kFilterSpacingPixels = 8;

// The selected and unselected looks differ only in colours: white on ink when selected, secondary
// text on card fill otherwise. Stroke, radius and padding are the same in both.
ChipLook filterPillLook(bool selected) {
    return ChipLook::make(TextStyle::medium(12), selected ? QColor(Qt::white) : Color::hex(palette::secondaryText),
                          Color::hex(selected ? palette::ink : palette::cardFill))
        .withStroke(Color::hex(palette::hairline))
        .rounded(16)
        .padded(14, 6);
}

ChipLook resetButtonLook() {
    return ChipLook::make(TextStyle::medium(12), Color::hex(palette::ink), Color::hex(palette::cardFill))
        .withStroke(Color::hex(palette::hairline))
        .rounded(8)
        .padded(12, 6)
        .withSymbol("arrow.counterclockwise", 11)
        .spaced(6);
}

/// The filter bar's scroller: without scroll bars, a plain (vertical) wheel moves it sideways.
class SidewaysScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // Only a purely vertical wheel is turned sideways. A horizontal or diagonal delta goes to the
    // base handling unchanged.
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        if (delta.x() == 0 && delta.y() != 0) {
            QScrollBar* bar = horizontalScrollBar();
            // One notch gives a y delta of 120, which equals DefaultDeltasPerStep. With a single
            // step of 20 and 3 wheel lines that is 120 * 20 * 3 / 120 = 60 pixels. A downward
            // notch has a negative y, so the value grows by 60 and the row moves right.
            const int pixels = delta.y() * bar->singleStep() * QApplication::wheelScrollLines() /
                               QWheelEvent::DefaultDeltasPerStep;
            bar->setValue(bar->value() - pixels);
            // The event is accepted only when the row can actually scroll (maximum > 0). When all
            // pills fit, the ignored event passes on to the parent, so the page still scrolls
            // vertically.
            event->setAccepted(bar->maximum() > 0);
            return;
        }
        QScrollArea::wheelEvent(event);
    }
};

// For example, ("All", 5) gives "All (5)".
QString pillTitle(const QString& title, int count) { return title + " (" + QString::number(count) + ")"; }

}  // namespace

// The view model is parented to the view and is deleted with it. The filter narrows only this
// screen's cards and is not written to the settings.
GestureLibraryView::GestureLibraryView(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent)
    : QWidget(parent), appState_(&appState), services_(services), viewModel_(new GestureLibraryViewModel(this)) {
    setObjectName("GestureLibraryView");
    auto* layout = columnLayout(this, 0);
    auto* page = new ScrollPage(kPagePaddingPixels, kPageSpacingPixels, this);
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(page);

    // The filter bar must be built before `refresh` runs, because `refresh` indexes `filterPills_`
    // directly.
    page->column()->addWidget(makeHeader());
    page->column()->addWidget(makeFilterBar());
    gridHost_ = new QWidget(page->content());
    grid_ = new QGridLayout(gridHost_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(kGridSpacingPixels);
    grid_->setVerticalSpacing(kGridSpacingPixels);
    for (int column = 0; column < kGridColumns; ++column) {
        grid_->setColumnStretch(column, 1);
        grid_->setColumnMinimumWidth(column, kGridColumnMinimumPixels);
    }
    page->column()->addWidget(gridHost_);
    // The trailing stretch keeps the grid at the top of the page when only a few cards are shown.
    page->column()->addStretch(1);

    connect(&appState, &AppLifecycleManager::settingsChanged, this, &GestureLibraryView::refresh);
    connect(viewModel_, &GestureLibraryViewModel::selectedCategoryChanged, this, &GestureLibraryView::refresh);
    // The signals only report later changes, so this first call fills the pill labels and builds
    // the initial cards.
    refresh();
}

QWidget* GestureLibraryView::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = rowLayout(header);
    auto* titles = new QWidget(header);
    auto* column = columnLayout(titles, 4);
    column->addWidget(makeText("Gesture Library", TextStyle::semibold(26), Color::hex(palette::ink), titles));
    column->addWidget(new TextBlock("Configure hand poses, assigned system actions, and individual gesture toggles.",
                                    TextStyle::regular(13), Color::hex(palette::secondaryText), titles));
    // The titles take the row's free width (and wrap in a narrow window); the button sits at the end.
    row->addWidget(titles, 1, Qt::AlignBottom);
    // The lambda captures `this`, and the button lives in the header, which this view owns.
    resetButton_ = new PlainButton("Reset Defaults", resetButtonLook(), [this] { resetDefaults(); }, header);
    resetButton_->setObjectName("ResetDefaultsButton");
    row->addWidget(resetButton_, 0, Qt::AlignBottom);
    return header;
}

QWidget* GestureLibraryView::makeFilterBar() {
    auto* scroller = new SidewaysScrollArea(this);
    scroller->setObjectName("CategoryFilterBar");
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);  // Tab stops at its chips, never unseen on the bar itself
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable widget takes the viewport's width. This lets the row's trailing stretch hold the
    // pills at the left when they fit.
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    auto* bar = new QWidget(scroller);
    bar->setAutoFillBackground(false);
    auto* row = rowLayout(bar, kFilterSpacingPixels, QMargins(0, 2, 16, 2));
    // Each chip chooses its look by asking the view model whether its category is the selected
    // one, and selects that category when pressed. Chips start without text; `refresh` gives them
    // their labels.
    auto addPill = [&](std::optional<GestureCategory> category) {
        auto* pill = new ChipButton(
            QString(), filterPillLook(true), filterPillLook(false),
            [this, category] { return viewModel_->selectedCategory() == category; },
            [this, category] { viewModel_->setSelectedCategory(category); }, bar);
        filterPills_.push_back(pill);
        row->addWidget(pill);
    };
    // The optional is empty for "All", which matches every binding. It is added first, so
    // `filterPills_[i + 1]` is the chip for `kAllGestureCategories[i]` in `refresh`.
    addPill(std::nullopt);
    for (GestureCategory category : kAllGestureCategories) addPill(category);
    row->addStretch(1);
    scroller->setWidget(bar);
    // As high as the pills; as wide as the page, scrolling sideways when the pills are wider.
    scroller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is a sample label's height plus 4, the 2-pixel top and bottom margins given to
    // the row above.
    scroller->setFixedHeight(filterPillLook(true).sizeFor("All (0)").height() + 4);
    return scroller;
}

void GestureLibraryView::refresh() {
    // `appState_` is a QPointer, so this returns quietly once the manager has been destroyed.
    if (!appState_) return;
    const auto& bindings = appState_->settings().bindings;
    const BindingCounts counts = BindingCounts::of(bindings);
    filterPills_[0]->setText(pillTitle("All", counts.total));
    for (std::size_t i = 0; i < kAllGestureCategories.size(); ++i) {
        const GestureCategory category = kAllGestureCategories[i];
        filterPills_[i + 1]->setText(pillTitle(QString::fromUtf8(title(category)), counts.inCategory(category)));
    }
    // Each chip re-reads the selection here, so a filter change also switches which chip looks
    // selected.
    for (ChipButton* pill : filterPills_) pill->refresh();

    // Each shown binding is recorded by its index in the list and its id, in list order.
    std::vector<std::pair<std::size_t, std::string>> shown;
    for (std::size_t index = 0; index < bindings.size(); ++index) {
        if (viewModel_->shows(bindings[index])) shown.emplace_back(index, bindings[index].id);
    }
    // The whole list is compared. Say a filter moves from All over 10 bindings to a category
    // holding 3: the lists differ and the grid is rebuilt. Toggling a switch keeps every index and
    // id, so the cards stay and are only rebound.
    if (shown != shownElements_) {
        shownElements_ = std::move(shown);
        rebuildCards();
        return;
    }
    // `cards_` and `shownElements_` have the same length here, since `rebuildCards` makes exactly
    // one card per element.
    for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->setBinding(bindings[shownElements_[i].first]);
}

void GestureLibraryView::rebuildCards() {
    // A card lives as long as the element it stands for keeps its place and id; any other change
    // of the shown list (a filter, a reset's new ids) builds the grid anew.
    // Deleted later: the old cards may be inside one of their own handlers.
    for (GestureCard* card : cards_) {
        // The card leaves the layout and is hidden at once, so it vanishes from the grid before
        // its deferred deletion.
        grid_->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    const auto& bindings = appState_->settings().bindings;
    for (std::size_t i = 0; i < shownElements_.size(); ++i) {
        // Index and id are copied into the card's callbacks. A card therefore always names the
        // element it was built for, even after the list changes.
        const auto [index, id] = shownElements_[i];
        auto* card = new GestureCard(
            bindings[index],
            [this, index, id] { editBinding(index, id, [](GestureBinding& binding) { binding.isEnabled = !binding.isEnabled; }); },
            [this, index, id](GestureAction action) {
                editBinding(index, id, [action](GestureBinding& binding) { binding.action = action; });
            },
            gridHost_);
        // The first argument is the row and the second the column, following the row-by-row order
        // above.
        grid_->addWidget(card, static_cast<int>(i) / kGridColumns, static_cast<int>(i) % kGridColumns);
        card->QWidget::show();
        cards_.push_back(card);
    }
}

// All bindings are replaced, including their switches and chosen actions, and the settings are
// saved straight away.
void GestureLibraryView::resetDefaults() {
    appState_->editSettings([](VantoSettings& settings) { settings.bindings = VantoSettings::defaultBindings(); });
    saveSettings(*appState_, services_);
}

void GestureLibraryView::editBinding(std::size_t index, const std::string& id,
                                     const std::function<void(GestureBinding&)>& edit) {
    const auto& bindings = appState_->settings().bindings;
    // A card writes its own element only: the one at its place that still carries its id.
    if (index >= bindings.size() || bindings[index].id != id) return;
    // `edit` is captured by reference. It runs inside `editSettings`, on the element at `index`.
    appState_->editSettings([&](VantoSettings& settings) { edit(settings.bindings[index]); });
    saveSettings(*appState_, services_);
}

}  // namespace vanto
