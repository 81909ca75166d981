/*
 * Returns fonts at a pixel size and weight, built on the application's default font or the
 * system's fixed-width font, with only those two properties changed.
 */
#include "Features/Common/Fonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace vanto {

QFont Fonts::system(int pixels, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QFont Fonts::monospaced(int pixels, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

}  // namespace vanto
