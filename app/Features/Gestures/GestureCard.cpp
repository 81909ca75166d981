/*
 * Shows one gesture binding as a card with three rows: a symbol tile with an on/off switch, a
 * title with a pull-down of actions, and a category tag with status text. The constructor builds
 * the widgets empty and then calls setBinding, which fills every text, the symbol and the status
 * colour. setBinding can be called again to show a new binding on the same card. Toggling and
 * choosing only call the caller's callbacks: the card's enabled flag, which the switch reads,
 * changes only through setBinding.
 */
#include "Features/Gestures/GestureCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/PullDownButton.h"
#include "Features/Common/SymbolView.h"
#include "Features/Common/Text.h"
#include "Features/Gestures/MonochromePillSwitch.h"

namespace vanto {

namespace {

constexpr int kCardPaddingPixels = 16;
constexpr double kCardCornerRadius = 12;
constexpr int kCardSpacingPixels = 12;
constexpr int kIconTilePixels = 34;
constexpr int kIconSymbolPixels = 14;
constexpr double kIconTileCornerRadius = 8;

ChipLook categoryTagLook() {
    return ChipLook::make(TextStyle::medium(10), Color::hex("666666"), Color::hex("F3F3F3")).rounded(4).padded(8, 3);
}

PullDownLook actionMenuLook() {
    return {.textStyle = TextStyle::medium(12),
            .textColor = Color::hex("555555"),
            .symbol = "chevron.up.chevron.down",
            .symbolSize = 9,
            .symbolColor = Color::hex("888888"),
            .spacing = 4};
}

// Titles are listed in kAllGestureActions order, so the menu index chosen maps straight back to
// kAllGestureActions at that index in the constructor.
QStringList actionTitles() {
    QStringList titles;
    for (GestureAction action : kAllGestureActions) titles << QString::fromUtf8(title(action));
    return titles;
}

}  // namespace

// Every enumerator has a case. The return after the switch covers a value outside them and reuses
// the open-palms symbol.
std::string_view GestureCard::symbolFor(GestureType type) {
    switch (type) {
    case GestureType::indexPointing: return "hand.point.up.left";
    case GestureType::thumbIndexPinch: return "hand.pinch";
    case GestureType::pinchAndDrag: return "hand.draw";
    case GestureType::thumbMiddlePinch: return "hand.tap";
    case GestureType::thumbMiddleZoom: return "plus.magnifyingglass";
    case GestureType::doublePinch: return "hand.tap.fill";
    case GestureType::twoFingerScroll: return "arrow.up.and.down";
    case GestureType::threeFingerSwipeUp: return "arrow.up";
    case GestureType::threeFingerSwipeDown: return "arrow.down";
    case GestureType::threeFingerSwipeLeft: return "arrow.left";
    case GestureType::threeFingerSwipeRight: return "arrow.right";
    case GestureType::fourFingerSwipeLeft: return "square.grid.2x2";
    case GestureType::fourFingerSwipeRight: return "square.grid.2x2.fill";
    case GestureType::twoHandZoom: return "arrow.up.left.and.arrow.down.right";
    case GestureType::openPalmsPause: return "hand.raised";
    }
    return "hand.raised";
}

GestureCard::GestureCard(const GestureBinding& binding, std::function<void()> onToggle,
                         std::function<void(GestureAction)> onChoose, QWidget* parent)
    : CardSurface(kCardPaddingPixels, Qt::white, kCardCornerRadius, parent), isEnabled_(binding.isEnabled) {
    setObjectName("GestureCard");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = this->column(kCardSpacingPixels);

    auto* top = new QHBoxLayout;
    top->setSpacing(kDefaultSpacingPixels);
    // The tile behind the symbol: a light rounded square with a hairline.
    auto* tile = new CardSurface(0, Color::hex("F5F5F5"), kIconTileCornerRadius, this);
    tile->setStroke(Color::hex("E8E8E8"));
    tile->setFixedSize(kIconTilePixels, kIconTilePixels);
    auto* tileLayout = tile->column(0);
    icon_ = new SymbolView(symbolFor(binding.gestureType), Color::hex(palette::ink), kIconSymbolPixels, tile);
    tileLayout->addWidget(icon_, 0, Qt::AlignCenter);
    top->addWidget(tile);
    top->addStretch(1);
    // The switch does not flip isEnabled_ itself. It shows a new state only after the caller
    // answers onToggle with setBinding.
    switch_ = new MonochromePillSwitch([this] { return isEnabled_; }, std::move(onToggle), this);
    top->addWidget(switch_);
    column->addLayout(top);

    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    title_ = makeText(QString(), TextStyle::semibold(14), Color::hex(palette::ink), this);
    middle->addWidget(title_);
    menu_ = new PullDownButton(QString(), actionMenuLook(), actionTitles(),
                               [onChoose = std::move(onChoose)](int index) {
                                   // A missing callback or an index outside the action list (for
                                   // example −1) is ignored.
                                   if (onChoose && index >= 0 && index < static_cast<int>(kAllGestureActions.size())) {
                                       onChoose(kAllGestureActions[static_cast<std::size_t>(index)]);
                                   }
                               },
                               this);
    // The menu's title lines up with the card's title; its focus ring stands out around it.
    auto* menuRow = new QHBoxLayout;
    menuRow->addItem(menu_->layoutItemWithoutRingRoom());
    menuRow->addStretch(1);
    middle->addLayout(menuRow);
    column->addLayout(middle);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(kDefaultSpacingPixels);
    tag_ = new Pill(QString(), categoryTagLook(), this);
    bottom->addWidget(tag_);
    bottom->addStretch(1);
    status_ = makeText(QString(), TextStyle::semibold(10), Color::hex(palette::ink), this);
    bottom->addWidget(status_);
    column->addLayout(bottom);

    setBinding(binding);
}

void GestureCard::setBinding(const GestureBinding& binding) {
    // The flag is updated first so that switch_->sync() at the end reads the new value.
    isEnabled_ = binding.isEnabled;
    icon_->setSymbol(symbolFor(binding.gestureType));
    title_->setText(QString::fromUtf8(vanto::title(binding.gestureType)));
    menu_->setText(QString::fromUtf8(vanto::title(binding.action)));
    tag_->setText(QString::fromUtf8(vanto::title(binding.category)));
    status_->setText(binding.isEnabled ? "Active" : "Disabled");
    // An enabled binding shows "Active" in ink; a disabled one shows "Disabled" in grey.
    setTextColor(status_, Color::hex(binding.isEnabled ? palette::ink : "999999"));
    switch_->sync();
}

}  // namespace vanto
