#pragma once

#include <functional>
#include <string_view>

#include "Configuration/GestureBinding.h"
#include "Features/Common/CardSurface.h"

class QLabel;

namespace vanto {

class MonochromePillSwitch;
class Pill;
class PullDownButton;
class SymbolView;

/// One binding of the gesture library: its gesture's symbol and title, an on/off switch, the
/// menu of actions, its category and whether it is active. The card shows what `setBinding` gives it;
/// its controls only report the user's choice (`onToggle`, `onChoose`) to the owner, who writes
/// and saves the binding and then sets it again.
class GestureCard : public CardSurface {
    Q_OBJECT
public:
    GestureCard(const GestureBinding& binding, std::function<void()> onToggle,
                std::function<void(GestureAction)> onChoose, QWidget* parent = nullptr);

    /// The symbol of each gesture kind.
    static std::string_view symbolFor(GestureType type);

    void setBinding(const GestureBinding& binding);

    // Parts, for tests.
    SymbolView* icon() const { return icon_; }
    QLabel* title() const { return title_; }
    MonochromePillSwitch* enabledSwitch() const { return switch_; }
    PullDownButton* actionMenu() const { return menu_; }
    Pill* categoryTag() const { return tag_; }
    QLabel* status() const { return status_; }

private:
    bool isEnabled_;
    SymbolView* icon_;
    QLabel* title_;
    MonochromePillSwitch* switch_;
    PullDownButton* menu_;
    Pill* tag_;
    QLabel* status_;
};

}  // namespace vanto
