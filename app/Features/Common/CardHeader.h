#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class QLabel;

namespace vanto {

class TextBlock;

/// The heading of a card: its title in 13 pt semibold "171717" over an optional subtitle in
/// 11 pt regular "777777" that wraps at the width it is given. Without a subtitle the heading is
/// the title alone.
class CardHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultSpacingPixels = 2;

    CardHeader(const QString& title, const std::optional<QString>& subtitle, QWidget* parent = nullptr,
               int spacingPixels = kDefaultSpacingPixels);

    QLabel* title() const { return title_; }
    /// None when the heading has no subtitle.
    TextBlock* subtitle() const { return subtitle_; }

private:
    QLabel* title_;
    TextBlock* subtitle_ = nullptr;
};

}  // namespace vanto
