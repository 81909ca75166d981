#pragma once

#include <functional>
#include <string>

#include <QAbstractButton>
#include <QColor>
#include <QStringList>

#include "Features/Common/Text.h"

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
    PullDownButton(const QString& title, PullDownLook look, const QStringList& items,
                   std::function<void(int index)> onChoose, QWidget* parent = nullptr);

    QMenu* menu() const { return menu_; }
    const PullDownLook& look() const { return look_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PullDownLook look_;
    QMenu* menu_;
};

}  // namespace vanto
