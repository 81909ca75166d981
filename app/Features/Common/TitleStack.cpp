#include "Features/Common/TitleStack.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Features/Common/Color.h"

namespace vanto {
namespace {

/// A column whose stretches centre its text when it is given more height than it needs, without
/// asking for that height: a stretch would otherwise make the heading, and every card and row
/// holding it, grow to fill a taller page.
class CentredColumn : public QVBoxLayout {
public:
    CentredColumn(QWidget* owner, int spacing) : QVBoxLayout(owner) {
        setContentsMargins({});
        setSpacing(spacing);
    }
    Qt::Orientations expandingDirections() const override {
        return QVBoxLayout::expandingDirections() & ~Qt::Vertical;
    }
};

}  // namespace

TitleStack::TitleStack(const QString& title, TextStyle titleStyle, const QString& subtitle, TextStyle subtitleStyle,
                       int spacing, QWidget* parent)
    : QWidget(parent), subtitleStyle_(subtitleStyle) {
    // Given more height than it needs (beside a taller control), the text stays together, centred.
    auto* column = new CentredColumn(this, spacing);
    column->addStretch();
    title_ = new TextBlock(title, titleStyle, Color::hex(palette::ink), this);
    column->addWidget(title_);
    column->addStretch();
    if (!subtitle.isEmpty()) setSubtitle(subtitle);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TitleStack::setTitle(const QString& text) { title_->setText(text); }

void TitleStack::setSubtitle(const QString& text) {
    if (subtitle_) {
        subtitle_->setText(text);
        return;
    }
    subtitle_ = new TextBlock(text, subtitleStyle_, Color::hex(palette::secondaryText), this);
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->insertWidget(column->count() - 1, subtitle_);
}

QWidget* headingRow(TitleStack* heading, std::initializer_list<QWidget*> trailing, QWidget* parent) {
    auto* row = new QWidget(parent);
    QHBoxLayout* layout = rowLayout(row);
    layout->addWidget(heading, 1);
    for (QWidget* widget : trailing) layout->addWidget(widget);
    return row;
}

}  // namespace vanto
