/*
 * Provides text helpers for the screens: fonts from a style, plain-text labels coloured through
 * their palette, and `TextBlock`, which wraps text into lines itself. `linesAt` is the one place
 * where wrapping happens; `heightForWidth` and `paintEvent` both call it, so the measured height
 * and the painted lines agree. Word joiners inserted around path characters keep paths whole on a
 * line and are stripped from the lines again. Layout and divider factories are at the end.
 */
#include "Features/Common/Text.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include "Features/Common/Fonts.h"
#include "Utilities/NumberFormat.h"

namespace vanto {

// The monospaced flag chooses between the two font families at the style's size and weight.
QFont TextStyle::font() const { return monospaced ? Fonts::monospaced(size, weight) : Fonts::system(size, weight); }

namespace {

void setLabelPalette(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    // Both roles are set, and `setTextColor` compares both before skipping.
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

/// Joins two characters that no line may break between; it takes no width and draws nothing.
constexpr QChar kWordJoiner(0x2060);

/// `paragraph` with its paths and links ("/dev/uinput", "~/.config/vanto", "https://…") held
/// together: the line breaker would otherwise break after their slashes. A token wider than the
/// line is still broken where it must be.
QString joinPathTokens(const QString& paragraph) {
    QString result;
    result.reserve(paragraph.size());
    qsizetype start = 0;
    // Each pass copies one run of non-space characters and then the spaces after it, so the
    // spacing is kept exactly.
    while (start < paragraph.size()) {
        qsizetype end = start;
        while (end < paragraph.size() && !paragraph[end].isSpace()) ++end;
        const QStringView token = QStringView(paragraph).mid(start, end - start);
        if (token.contains('/') || token.contains('\\')) {
            for (qsizetype i = 0; i < token.size(); ++i) {
                // Example: "a/b" becomes a, joiner, /, joiner, b. No joiner is placed before a low
                // surrogate, so a surrogate pair is never split.
                if (i > 0 && !token[i].isLowSurrogate()) result += kWordJoiner;
                result += token[i];
            }
        } else {
            result += token;
        }
        // The spaces after the token, kept as they are.
        while (end < paragraph.size() && paragraph[end].isSpace()) result += paragraph[end++];
        start = end;
    }
    return result;
}

}  // namespace

QLabel* makeText(const QString& text, TextStyle style, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(style.font());
    // Plain text format makes text that looks like markup show literally.
    label->setTextFormat(Qt::PlainText);
    setLabelPalette(label, color);
    return label;
}

void setTextColor(QLabel* label, const QColor& color) {
    // Screens call this on every refresh, mostly with the colour the label already has.
    const QPalette& current = label->palette();
    // An unchanged colour returns early, so the palette is not reset on every refresh.
    if (current.color(QPalette::WindowText) == color && current.color(QPalette::Text) == color) return;
    setLabelPalette(label, color);
}

QString formatted(std::string_view format, double value) {
    return QString::fromStdString(formatNumber(format, value));
}

TextBlock::TextBlock(const QString& text, TextStyle style, const QColor& color, QWidget* parent,
                     int lineSpacingPixels, int maximumLines)
    : QWidget(parent), text_(text), color_(color), lineSpacing_(lineSpacingPixels), maximumLines_(maximumLines) {
    setFont(style.font());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // A new text can change the height for a width, so the layout is asked to measure again.
    updateGeometry();
    update();
}

void TextBlock::setColor(const QColor& color) {
    color_ = color;
    update();
}

void TextBlock::setAlignment(Qt::Alignment alignment) {
    // Vertical flags are dropped because `paintEvent` centres each line vertically in its own row.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QStringList TextBlock::linesAt(int width) const {
    QStringList lines;
    const QFontMetrics metrics(font());
    // The width is clamped to 1, so a zero or negative width still yields lines rather than none.
    const int available = std::max(width, 1);
    for (const QString& original : text_.split('\n')) {
        const QString paragraph = joinPathTokens(original);
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(available);
            // The joiners are removed from each line, so the lines hold only the paragraph's own
            // characters.
            lines << paragraph.mid(line.textStart(), line.textLength()).remove(kWordJoiner);
        }
        layout.endLayout();
        // An empty paragraph, such as a blank line between two newlines, is kept as an empty line.
        if (paragraph.isEmpty()) lines << QString();
    }
    if (maximumLines_ > 0 && lines.size() > maximumLines_) {
        QString last = lines[maximumLines_ - 1];
        for (int i = maximumLines_; i < lines.size(); ++i) last += lines[i];
        lines = lines.mid(0, maximumLines_);
        lines.back() = metrics.elidedText(last.trimmed() + QChar(0x2026), Qt::ElideRight, available);
    }
    // Wrapping leaves the breaking space at the end of a line. Trimming it keeps right-aligned and
    // centred lines true.
    for (QString& line : lines) {
        while (line.endsWith(' ')) line.chop(1);
    }
    return lines;
}

int TextBlock::heightForWidth(int width) const {
    // At least one line is counted, so empty text still takes one line's height. Example: 3 lines,
    // font height 16 and spacing 4 give 3×16 + 2×4 = 56.
    const int count = std::max(1, static_cast<int>(linesAt(width).size()));
    const QFontMetrics metrics(font());
    return count * metrics.height() + (count - 1) * lineSpacing_;
}

QSize TextBlock::sizeHint() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    // The width is that of the widest paragraph drawn on a single line.
    for (const QString& paragraph : text_.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    // Prefer a comfortable measure rather than one very long line.
    const int width = std::min(widest + 1, 420);
    return {width, heightForWidth(width)};
}

// The minimum size is 40 pixels wide and one line tall.
QSize TextBlock::minimumSizeHint() const { return {40, QFontMetrics(font()).height()}; }

void TextBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_);
    const QFontMetrics metrics(font());
    int y = 0;
    // The lines come from `linesAt` at the current width, the same wrapping `heightForWidth`
    // measured.
    for (const QString& line : linesAt(width())) {
        painter.drawText(QRect(0, y, width(), metrics.height()), alignment_ | Qt::AlignVCenter, line);
        y += metrics.height() + lineSpacing_;
    }
}

QVBoxLayout* columnLayout(QWidget* owner, int spacing, QMargins margins) {
    // The layout is installed on `owner`, so `owner` holds it and lays out its children.
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* rowLayout(QWidget* owner, int spacing, QMargins margins) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* makeDivider(const QColor& color, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // The 1-pixel strip shows `color` because it fills its background from the palette's Window
    // role.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

}  // namespace vanto
