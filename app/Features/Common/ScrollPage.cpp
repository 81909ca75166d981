#include "Features/Common/ScrollPage.h"

#include <QVBoxLayout>

#include "Features/Common/Text.h"

namespace vanto {

ScrollPage::ScrollPage(int paddingPixels, int spacingPixels, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Tab goes from control to control, the page scrolling to each; the page itself is no stop, where
    // focus would sit unseen. The page keys still scroll it from any control that ignores them.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);

    content_ = new QWidget(this);
    content_->setAutoFillBackground(true);
    content_->setPalette(white);
    column_ = columnLayout(content_, spacingPixels,
                           QMargins(paddingPixels, paddingPixels, paddingPixels, paddingPixels));
    setWidget(content_);
}

}  // namespace vanto
