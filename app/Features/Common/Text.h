#pragma once

#include <string_view>

#include <QFont>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace vanto {

/// One step of the screens' type scale: the system font (or its monospaced design) at a size in
/// points, which the screens draw as device-independent pixels, and a weight.
struct TextStyle {
    int size = 13;
    QFont::Weight weight = QFont::Normal;
    bool monospaced = false;

    static constexpr TextStyle regular(int size) { return {size, QFont::Normal, false}; }
    static constexpr TextStyle medium(int size) { return {size, QFont::Medium, false}; }
    static constexpr TextStyle semibold(int size) { return {size, QFont::DemiBold, false}; }
    static constexpr TextStyle bold(int size) { return {size, QFont::Bold, false}; }
    /// The same size and weight in the monospaced design.
    constexpr TextStyle mono() const { return {size, weight, true}; }

    friend constexpr bool operator==(const TextStyle&, const TextStyle&) = default;

    QFont font() const;
};

/// The stack spacing of the screens where no spacing is named.
inline constexpr int kDefaultSpacingPixels = 8;

/// A one-line text in a style and colour; `setText` and `setTextColor` change it later.
QLabel* makeText(const QString& text, TextStyle style, const QColor& color, QWidget* parent);
/// Changes the colour of a label made by `makeText` (nothing when it already has that colour).
void setTextColor(QLabel* label, const QColor& color);

/// A number through a printf-style format (see `formatNumber`), as the screens show it.
QString formatted(std::string_view format, double value);

/// A paragraph that wraps at the width it is given, with extra space between its lines and,
/// when `maximumLines` is above 0, at most that many lines (the last one ends in "…" when cut).
class TextBlock : public QWidget {
    Q_OBJECT
public:
    TextBlock(const QString& text, TextStyle style, const QColor& color, QWidget* parent = nullptr,
              int lineSpacingPixels = 0, int maximumLines = 0);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    /// How each line sits across the width: leading (the default), centred or trailing.
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// The lines at `width`, each as its text; the last one elided when the limit cuts it. Words
    /// break at their boundaries; paths and links stay whole unless wider than a line.
    QStringList linesAt(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
    int lineSpacing_;
    int maximumLines_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

/// Layouts with no margins of their own (unless given) and the given spacing.
QVBoxLayout* columnLayout(QWidget* owner, int spacing, QMargins margins = {});
QHBoxLayout* rowLayout(QWidget* owner, int spacing = kDefaultSpacingPixels, QMargins margins = {});
/// A line one pixel thick across the width it is given.
QWidget* makeDivider(const QColor& color, QWidget* parent);

}  // namespace vanto
