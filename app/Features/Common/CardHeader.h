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
    CardHeader(const QString& title, const std::optional<QString>& subtitle, QWidget* parent = nullptr)
        : TitleStack(title, TextStyle::semibold(13), subtitle.value_or(QString()), TextStyle::regular(11), 2, parent) {}
};

}  // namespace vanto
