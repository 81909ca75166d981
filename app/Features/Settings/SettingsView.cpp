#include "Features/Settings/SettingsView.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Features/Common/Color.h"
#include "Features/Common/FocusRing.h"
#include "Features/Common/ScrollPage.h"
#include "Features/Common/Text.h"
#include "Features/Settings/SettingsViewModel.h"
#include "Features/Settings/Tabs/SettingsAdvancedTab.h"
#include "Features/Settings/Tabs/SettingsCursorTab.h"
#include "Features/Settings/Tabs/SettingsGesturesTab.h"
#include "Features/Settings/Tabs/SettingsPointerTab.h"
#include "Features/Settings/Tabs/SettingsPrivacyTab.h"
#include "Features/Settings/Tabs/SettingsScrollingTab.h"
#include "Features/Settings/Tabs/SettingsSystemTab.h"

namespace vanto {

namespace {

constexpr int kTabBarSpacingPixels = 20;
constexpr int kTabBarSidePaddingPixels = 28;
constexpr int kTabBarTopPaddingPixels = 14;
constexpr int kLabelToBarPixels = 8;
constexpr int kUnderlineHeightPixels = 2;
constexpr double kFocusRingCornerRadius = 4;
/// Room above a tab's name for its focus ring, taken from the bar's top padding.
constexpr int kRingRoomPixels = 3;
constexpr int kPagePaddingPixels = 28;
constexpr int kPageSpacingPixels = 20;

/// One text tab: its name, semibold and dark over a dark underline while selected, regular grey
/// over a clear one otherwise. It takes the width the bar gives it; the text is centred.
class TabButton : public QAbstractButton {
public:
    TabButton(const QString& name, SettingsViewModel& model, QWidget* parent)
        : QAbstractButton(parent), model_(model) {
        setText(name);
        setObjectName("SettingsTab" + name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        FocusRing::track(*this);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Never narrower than its name in either weight.
        setMinimumWidth(QFontMetrics(TextStyle::semibold(13).font()).horizontalAdvance(name) + 1);
        setFixedHeight(kRingRoomPixels + QFontMetrics(TextStyle::semibold(13).font()).height() + kLabelToBarPixels +
                       kUnderlineHeightPixels);
        connect(this, &QAbstractButton::clicked, this, [this] { model_.setSelectedTab(text()); });
    }

    bool isSelectedTab() const { return model_.selectedTab() == text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const bool selected = isSelectedTab();
        const TextStyle style = selected ? TextStyle::semibold(13) : TextStyle::regular(13);
        painter.setFont(style.font());
        painter.setPen(Color::hex(selected ? palette::ink : palette::secondaryText));
        const int textHeight = height() - kRingRoomPixels - kLabelToBarPixels - kUnderlineHeightPixels;
        painter.drawText(QRect(0, kRingRoomPixels, width(), textHeight), Qt::AlignCenter, text());
        if (selected) painter.fillRect(QRect(0, height() - kUnderlineHeightPixels, width(), kUnderlineHeightPixels),
                                       Color::hex(palette::ink));
        // Around the name, clear of the underline.
        if (FocusRing::shows(*this)) {
            FocusRing::paint(painter, QRectF(0, 0, width(), kRingRoomPixels + textHeight + kLabelToBarPixels / 2),
                             kFocusRingCornerRadius);
        }
    }

private:
    SettingsViewModel& model_;
};

}  // namespace

SettingsView::SettingsView(AppLifecycleManager& appState, ScreenServices& services, QWidget* parent)
    : QWidget(parent), appState_(appState), services_(services), viewModel_(new SettingsViewModel(this)) {
    setObjectName("SettingsView");
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* layout = columnLayout(this, 0);
    layout->addWidget(tabBar());
    layout->addWidget(makeDivider(Color::hex(palette::hairline), this));
    page_ = new ScrollPage(kPagePaddingPixels, kPageSpacingPixels, this);
    page_->column()->addStretch();
    layout->addWidget(page_, 1);

    connect(viewModel_, &SettingsViewModel::selectedTabChanged, this, &SettingsView::showSelectedTab);
    showSelectedTab();
}

QWidget* SettingsView::tabBar() {
    auto* bar = new QWidget(this);
    const QMargins padding(kTabBarSidePaddingPixels, kTabBarTopPaddingPixels - kRingRoomPixels,
                           kTabBarSidePaddingPixels, 0);
    auto* layout = rowLayout(bar, kTabBarSpacingPixels, padding);
    // Seven tabs and the space after them share the bar's width in eight equal parts.
    for (const char* name : kTabs) {
        auto* button = new TabButton(name, *viewModel_, bar);
        layout->addWidget(button, 1);
        tabButtons_.push_back(button);
    }
    // The last part is empty; it takes the same policy as the tabs so that all eight parts match.
    auto* rest = new QWidget(bar);
    rest->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(rest, 1);
    return bar;
}

QWidget* SettingsView::makeTab(const QString& name, AppLifecycleManager& appState, ScreenServices& services,
                               QWidget* parent) {
    if (name == "Cursor") return new SettingsCursorTab(appState, services, parent);
    if (name == "Pointer") return new SettingsPointerTab(appState, services, parent);
    if (name == "Gestures") return new SettingsGesturesTab(appState, services, parent);
    if (name == "Scrolling") return new SettingsScrollingTab(appState, services, parent);
    if (name == "System") return new SettingsSystemTab(appState, services, parent);
    if (name == "Privacy") return new SettingsPrivacyTab(appState, services, parent);
    return new SettingsAdvancedTab(appState, services, parent);
}

void SettingsView::showSelectedTab() {
    delete currentTab_;
    currentTab_ = makeTab(viewModel_->selectedTab(), appState_, services_, page_->content());
    page_->column()->insertWidget(0, currentTab_);
    // A tab opens at its top, wherever the one before was scrolled to.
    page_->verticalScrollBar()->setValue(0);
    for (QWidget* button : tabButtons_) button->update();
}

}  // namespace vanto
