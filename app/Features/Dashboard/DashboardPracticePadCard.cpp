/*
 * Builds the practice card: a badge with the click count and a wide target button. A click on the
 * button does not count by itself. It raises practiceClickCount in the state object. The state's
 * change signal then runs refresh, which rewrites both the badge and the button text, so the card
 * shows the count held by the state even when the count is changed elsewhere.
 */
#include "Features/Dashboard/DashboardPracticePadCard.h"

#include <QVBoxLayout>

#include "App/AppLifecycleManager.h"
#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Common/TitleStack.h"

namespace vanto {

DashboardPracticePadCard::DashboardPracticePadCard(AppLifecycleManager& appState, QWidget* parent)
    : CardSurface(16, Color::hex(palette::cardFill), 12, parent), appState_(&appState) {
    setObjectName("DashboardPracticePadCard");
    QVBoxLayout* column = this->column(12);

    // The badge uses a monospaced face, so the count's width changes only with its number of
    // digits.
    const ChipLook badgeLook =
        ChipLook::make(TextStyle::semibold(11).mono(), Color::hex(palette::ink), Color::hex("F2F2F2")).rounded(6).padded(8, 3);
    badge_ = new Pill(QString(), badgeLook, this);
    column->addWidget(headingRow(new TitleStack("Interactive Practice Target", TextStyle::semibold(13),
                                                "Point here and pinch thumb to index finger to test clicks.",
                                                TextStyle::regular(11), 2, this),
                                 {badge_}, this));

    const ChipLook targetLook = ChipLook::make(TextStyle::medium(12), Color::hex(palette::ink), Qt::white)
                                    .withStroke(Color::hex("E0E0E0"))
                                    .withSymbol("hand.tap.fill", 13)
                                    .spaced(8)
                                    .rounded(10)
                                    .padded(0, 14)
                                    .fillingWidth();
    // The click adds one to the count in the state object, and does nothing once the state object
    // is gone.
    target_ = new PlainButton(QString(), targetLook,
                              [this] {
                                  if (appState_) appState_->setPracticeClickCount(appState_->practiceClickCount() + 1);
                              },
                              this);
    column->addWidget(target_);

    // The badge and label change only through this signal, not straight from the click.
    connect(&appState, &AppLifecycleManager::practiceClickCountChanged, this, &DashboardPracticePadCard::refresh);
    // Sets the texts for the count the state already holds, which may be above zero.
    refresh();
}

void DashboardPracticePadCard::refresh() {
    if (!appState_) return;
    const int count = appState_->practiceClickCount();
    badge_->setText(QString::number(count) + " Clicks");
    // A count of 0 invites the first click; any other count, 1 or 500, shows the hit text.
    target_->setText(count == 0 ? "Pinch Here to Click Target" : "Target Hit! Click Again");
}

}  // namespace vanto
