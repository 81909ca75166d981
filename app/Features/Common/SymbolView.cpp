/*
 * A fixed-size square that paints its symbol through `SymbolIcon::paint` on each paint. Its
 * setters repaint it, and mouse events pass through it to the widgets beneath.
 */
#include "Features/Common/SymbolView.h"

#include <QPainter>

#include "Features/Common/SymbolIcon.h"

namespace vanto {

SymbolView::SymbolView(std::string_view symbol, const QColor& tint, int size, QWidget* parent)
    : QWidget(parent), symbol_(symbol), tint_(tint) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(std::string_view symbol) {
    symbol_ = symbol;
    update();
}

void SymbolView::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SymbolIcon::paint(painter, QRectF(rect()), symbol_, tint_);
}

}  // namespace vanto
