/*
 * Draws the switcher panel: a rounded, nearly opaque card with a title, a close button and a
 * horizontal row of application cards fed by the view model. Each time it is shown it reads the
 * running applications again, which rebuilds the cards through runningAppsChanged, and it starts a
 * 3-second auto-close. Every way of closing (the close button, a card click, the timeout) clears
 * the isPresented binding rather than hiding the widget, so the owner of the flag decides what
 * disappears.
 */
#include "Features/AppSwitcher/FloatingAppSwitcherView.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Features/Common/Color.h"
#include "Features/Common/FocusRing.h"
#include "Features/Common/Fonts.h"
#include "Features/Common/SymbolIcon.h"

namespace vanto {

namespace {

// The card width; names are elided to 60 pixels within it, which is 80 less 10 pixels of margin on
// each side.
constexpr int kCardWidthPixels = 80;
constexpr int kIconPixels = 44;
constexpr double kPanelCornerRadius = 16;

/// One application's card: icon over name, highlighted on "F0F0F0".
class AppCard : public QPushButton {
public:
    AppCard(const RunningApplication& app, bool highlighted, QWidget* parent) : QPushButton(parent) {
        setObjectName("AppCard");
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setFixedWidth(kCardWidthPixels);
        setStyleSheet(QString("#AppCard { border: none; border-radius: 10px; background: %1; }")
                          .arg(highlighted ? "#F0F0F0" : "transparent"));
        FocusRing::drawOver(*this, 10);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(8);
        auto* icon = new QLabel(this);
        icon->setAlignment(Qt::AlignCenter);
        icon->setFixedHeight(kIconPixels);
        // Scales the icon to 88×88, twice its 44-pixel slot, with a device pixel ratio of 2, so it
        // shows at 44 logical pixels and stays sharp on dense screens; the aspect ratio is not
        // kept.
        if (!app.icon.isNull()) {
            QPixmap pixmap = QPixmap::fromImage(app.icon.scaled(kIconPixels * 2, kIconPixels * 2, Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(2);
            icon->setPixmap(pixmap);
        } else {
            icon->setPixmap(SymbolIcon::pixmap("app.fill", Color::hex("999999"), 40, 2));
        }
        layout->addWidget(icon);
        auto* name = new QLabel(this);
        name->setObjectName("AppName");
        name->setFont(Fonts::system(11, QFont::Medium));
        name->setStyleSheet("color: #171717;");
        name->setAlignment(Qt::AlignCenter);
        // A missing name shows as "App"; the tooltip keeps the full text when the label is elided.
        const QString text = app.localizedName.value_or("App");
        name->setText(name->fontMetrics().elidedText(text, Qt::ElideRight, kCardWidthPixels - 20));
        name->setToolTip(text);
        layout->addWidget(name);
        // rebuildCards reads this minimum height to size the scroll row.
        setMinimumHeight(layout->sizeHint().height());
    }
};

}  // namespace

FloatingAppSwitcherView::FloatingAppSwitcherView(Binding<bool> isPresented,
                                                 std::shared_ptr<RunningApplications> source, QWidget* parent)
    : QWidget(parent), isPresented_(std::move(isPresented)), viewModel_(new AppSwitcherViewModel(std::move(source), this)) {
    // The background is translucent, so only the rounded panel painted in paintEvent shows, with
    // the drop shadow around it.
    setFixedWidth(kWidthPixels);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(48);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, qRound(255 * 0.12)));
    setGraphicsEffect(shadow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel("Application Switcher", this);
    title->setFont(Fonts::system(14, QFont::DemiBold));
    title->setStyleSheet("color: #171717;");
    header->addWidget(title);
    header->addStretch();
    auto* close = new QPushButton(this);
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(SymbolIcon::icon("xmark.circle.fill", Color::hex("CCCCCC"), 16));
    close->setIconSize(QSize(16, 16));
    close->setStyleSheet("QPushButton { border: none; background: transparent; padding: 0; }");
    // A bare symbol: the ring circles it.
    FocusRing::drawOver(*close, [](const QWidget& widget) { return FocusRing::circleIn(QRectF(widget.rect())); });
    // The button only clears the flag; the binding's owner removes the panel.
    connect(close, &QPushButton::clicked, this, [this] { isPresented_.set(false); });
    closeButton_ = close;
    header->addWidget(close);
    layout->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab stops at its cards, never unseen on the row itself
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    // The scroll area reparents the row under its viewport, which is why rebuildCards takes two
    // parentWidget steps to reach the scroll area again.
    cardRow_ = new QWidget();
    cardLayout_ = new QHBoxLayout(cardRow_);
    cardLayout_->setContentsMargins(0, 8, 0, 8);
    cardLayout_->setSpacing(12);
    scroll->setWidget(cardRow_);
    layout->addWidget(scroll);
    connect(viewModel_, &AppSwitcherViewModel::runningAppsChanged, this, &FloatingAppSwitcherView::rebuildCards);
    rebuildCards();
}

// Counts only direct children named AppCard, so no other widget in the row is included.
QList<QWidget*> FloatingAppSwitcherView::cards() const {
    return cardRow_->findChildren<QWidget*>("AppCard", Qt::FindDirectChildrenOnly);
}

void FloatingAppSwitcherView::rebuildCards() {
    // Deletes the old cards and every layout item, the trailing stretch included, before making
    // cards for the current list.
    for (QWidget* card : cards()) delete card;
    while (cardLayout_->count() > 0) delete cardLayout_->takeAt(0);
    const auto& apps = viewModel_->runningApps();
    int height = 0;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        // Only the card at selectedIndex() is highlighted.
        auto* card = new AppCard(apps[i], static_cast<int>(i) == viewModel_->selectedIndex(), cardRow_);
        // The lambda keeps its own copy of the application, because the model's vector is replaced
        // on the next refresh.
        const RunningApplication app = apps[i];
        connect(card, &QPushButton::clicked, this, [this, app] {
            viewModel_->activate(app);
            isPresented_.set(false);
        });
        cardLayout_->addWidget(card);
        height = std::max(height, card->minimumHeight());
    }
    cardLayout_->addStretch();
    // The scroll height is the tallest card plus 16 for the row's 8-pixel top and bottom margins;
    // with no applications it is 16.
    if (auto* scroll = qobject_cast<QScrollArea*>(cardRow_->parentWidget()->parentWidget())) {
        scroll->setFixedHeight(height + 16);
    }
}

void FloatingAppSwitcherView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The refresh emits runningAppsChanged, so the cards are rebuilt on every show.
    viewModel_->refreshRunningApps();
    // Closes the switcher 3 s after it appeared, if it is still shown then; never cancelled.
    QTimer::singleShot(kAutoCloseMs, QCoreApplication::instance(), [isPresented = isPresented_] {
        if (isPresented.get()) isPresented.set(false);
    });
}

void FloatingAppSwitcherView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // Inset by half a pixel so the 1-pixel border lies on whole pixels instead of being clipped at
    // the edges.
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelCornerRadius, kPanelCornerRadius);
    // White at alpha round(255 × 0.96) = 245.
    painter.fillPath(panel, QColor(255, 255, 255, qRound(255 * 0.96)));
    painter.setPen(QPen(Color::hex("EAEAEA"), 1));
    painter.drawPath(panel);
}

}  // namespace vanto

namespace vanto {

// Accepts presses on the panel so they do not reach the backdrop behind it, whose press closes the
// switcher.
void FloatingAppSwitcherView::mousePressEvent(QMouseEvent* event) { event->accept(); }

}  // namespace vanto
