#pragma once

#include <functional>
#include <string>

#include <QAbstractButton>
#include <QColor>
#include <QStringList>

#include "Features/Common/Text.h"

class QLayoutItem;
class QMenu;

namespace vanto {

/// How a pull-down button draws its closed form: its title followed by a small symbol, nothing else.
struct PullDownLook {
    TextStyle textStyle = TextStyle::medium(12);
    QColor textColor = Qt::black;
    std::string symbol = "chevron.up.chevron.down";
    int symbolSize = 9;
    QColor symbolColor = Qt::gray;
    /// Space between the title and the symbol.
    int spacing = 4;
};

/// A borderless pull-down menu: a click opens a menu of `items` under the title, and choosing
/// one calls `onChoose` with its index. No item is marked as the current one; the owner sets the
/// title (`setText`) to whatever it now shows.
class PullDownButton : public QAbstractButton {
    Q_OBJECT
public:
    /// Room around the title and symbol where the focus ring is drawn, which would otherwise
    /// cross them.
    static constexpr int kRingRoomHorizontal = 4;
    static constexpr int kRingRoomVertical = 2;

    PullDownButton(const QString& title, PullDownLook look, const QStringList& items,
                   std::function<void(int index)> onChoose, QWidget* parent = nullptr);

    QMenu* menu() const { return menu_; }
    const PullDownLook& look() const { return look_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    /// A layout item that places the button by its title and symbol alone, its ring's room
    /// standing out around the place it is given, so that the title lines up with other text.
    QLayoutItem* layoutItemWithoutRingRoom();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PullDownLook look_;
    QMenu* menu_;
};

}  // namespace vanto
