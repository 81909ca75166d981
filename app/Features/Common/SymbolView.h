#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QWidget>

namespace vanto {

/// One symbol standing alone (not in a button): drawn in its tint into a square of `size` pixels,
/// sharp at whatever pixel ratio it is painted.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(std::string_view symbol, const QColor& tint, int size, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    QColor tint() const { return tint_; }
    void setSymbol(std::string_view symbol);
    void setTint(const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QColor tint_;
};

}  // namespace vanto
