#pragma once

#include <initializer_list>

#include <QString>
#include <QWidget>

#include "Features/Common/Text.h"

namespace vanto {

/// The heading of a card, banner or row: a title over an optional subtitle, leading-aligned,
/// both wrapping at the width they are given. The title is drawn in ink, the subtitle in the
/// secondary grey.
class TitleStack : public QWidget {
    Q_OBJECT
public:
    /// Without a subtitle (an empty text) the stack holds the title alone.
    TitleStack(const QString& title, TextStyle titleStyle, const QString& subtitle = {},
               TextStyle subtitleStyle = TextStyle::regular(11), int spacing = 2, QWidget* parent = nullptr);

    TextBlock* title() const { return title_; }
    /// Null while the stack has no subtitle.
    TextBlock* subtitle() const { return subtitle_; }

    void setTitle(const QString& text);
    /// Sets the subtitle, adding it below the title when the stack had none.
    void setSubtitle(const QString& text);

private:
    TextBlock* title_;
    TextBlock* subtitle_ = nullptr;
    TextStyle subtitleStyle_;
};

/// A card's heading row: `heading` takes the width that the `trailing` controls, at their own
/// widths after it, leave over, with the default spacing between them. The widgets move into the
/// row, a child of `parent`.
QWidget* headingRow(TitleStack* heading, std::initializer_list<QWidget*> trailing, QWidget* parent);

}  // namespace vanto
