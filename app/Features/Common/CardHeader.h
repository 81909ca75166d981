#pragma once

#include <optional>

#include <QString>

#include "Features/Common/TitleStack.h"

namespace vanto {

/// The heading of a settings card: its title in 13 pt semibold "171717" over an optional
/// subtitle in 11 pt regular "777777", both wrapping at the width they are given. Without a
/// subtitle the heading is the title alone.
class CardHeader : public TitleStack {
    Q_OBJECT
public:
    static constexpr int kDefaultSpacingPixels = 2;

    CardHeader(const QString& title, const std::optional<QString>& subtitle, QWidget* parent = nullptr,
               int spacingPixels = kDefaultSpacingPixels)
        : TitleStack(title, TextStyle::semibold(13), subtitle.value_or(QString()), TextStyle::regular(11),
                     spacingPixels, parent) {}
};

}  // namespace vanto
