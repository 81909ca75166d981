#include "Features/Common/PullDownButton.h"

#include <cmath>

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

#include "Features/Common/SymbolIcon.h"

namespace vanto {

PullDownButton::PullDownButton(const QString& title, PullDownLook look, const QStringList& items,
                               std::function<void(int)> onChoose, QWidget* parent)
    : QAbstractButton(parent), look_(std::move(look)), menu_(new QMenu(this)) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (int index = 0; index < items.size(); ++index) {
        // "&" is shown as it is, never taken for a keyboard mnemonic ("Point & Glide Cursor").
        QString shown = items[index];
        menu_->addAction(shown.replace('&', "&&"), this, [onChoose, index] {
            if (onChoose) onChoose(index);
        });
    }
    connect(this, &QAbstractButton::clicked, this, [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
}

QSize PullDownButton::sizeHint() const {
    const QFontMetrics metrics(look_.textStyle.font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int height = std::max(metrics.height(), look_.symbolSize);
    return {textWidth + look_.spacing + look_.symbolSize, height};
}

void PullDownButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = look_.textStyle.font();
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(text());
    painter.setFont(font);
    painter.setPen(look_.textColor);
    painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    const double symbolX = textWidth + look_.spacing;
    const double symbolY = (height() - look_.symbolSize) / 2.0;
    SymbolIcon::paint(painter, QRectF(symbolX, symbolY, look_.symbolSize, look_.symbolSize), look_.symbol,
                      look_.symbolColor);
    if (hasFocus()) {
        painter.setPen(QPen(look_.symbolColor, 1, Qt::DotLine));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

}  // namespace vanto
