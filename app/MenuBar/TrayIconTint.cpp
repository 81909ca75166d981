/*
 * Picks the single colour the tray glyph is drawn in. It uses the panel's stated foreground when
 * one exists; otherwise it compares the contrast of a dark and a light glyph against the panel
 * background, or against the desktop palette's window colour, and takes the stronger.
 */
#include "MenuBar/TrayIconTint.h"

#include <algorithm>
#include <cmath>

#include "Features/Common/Color.h"

namespace vanto {

namespace {

/// Relative luminance of an sRGB colour (0 black to 1 white).
double luminance(const QColor& colour) {
    // Undoes the sRGB curve per channel before the channels are weighted.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

/// How much two colours stand apart (1 to 21).
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Ratio of the lighter luminance to the darker, each plus 0.05: black on white gives 1.05 /
    // 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

QColor TrayIconTint::darkGlyph() { return Color::hex(palette::ink); }
QColor TrayIconTint::lightGlyph() { return Color::hex(palette::cardFill); }

QColor TrayIconTint::choose(const PanelColours& panel, const QPalette& desktop) {
    if (panel.foreground) return *panel.foreground;
    const QColor background = panel.background.value_or(desktop.color(QPalette::Window));
    // Strict comparison: at equal contrast the dark glyph wins.
    return contrast(lightGlyph(), background) > contrast(darkGlyph(), background) ? lightGlyph() : darkGlyph();
}

}  // namespace vanto
