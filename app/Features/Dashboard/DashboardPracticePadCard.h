#pragma once

#include <QPointer>

#include "Features/Common/CardSurface.h"

namespace vanto {

class AppLifecycleManager;
class Pill;
class PlainButton;

/// The dashboard's practice target: a large button that counts the clicks it receives (a real
/// click or one a pinch makes), with the count in a badge. The count lives in the state object
/// for the life of the process and is never saved.
class DashboardPracticePadCard : public CardSurface {
    Q_OBJECT
public:
    explicit DashboardPracticePadCard(AppLifecycleManager& appState, QWidget* parent = nullptr);

    // Parts, for tests.
    Pill* countBadge() const { return badge_; }
    PlainButton* targetButton() const { return target_; }

private:
    void refresh();

    QPointer<AppLifecycleManager> appState_;
    Pill* badge_ = nullptr;
    PlainButton* target_ = nullptr;
};

}  // namespace vanto
