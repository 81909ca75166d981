/*
 * Builds a card heading as a column spaced by spacingPixels: a 13 pt semibold ink title, and below
 * it an 11 pt regular secondary-text block only when a subtitle is given.
 */
#include "Features/Common/CardHeader.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Features/Common/Color.h"
#include "Features/Common/Text.h"

namespace vanto {

CardHeader::CardHeader(const QString& title, const std::optional<QString>& subtitle, QWidget* parent,
                       int spacingPixels)
    : QWidget(parent) {
    auto* layout = columnLayout(this, spacingPixels);
    title_ = makeText(title, TextStyle::semibold(13), Color::hex(palette::ink), this);
    layout->addWidget(title_);
    if (subtitle) {
        subtitle_ = new TextBlock(*subtitle, TextStyle::regular(11), Color::hex(palette::secondaryText), this);
        layout->addWidget(subtitle_);
    }
}

}  // namespace vanto
