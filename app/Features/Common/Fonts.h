#pragma once

#include <QFont>

namespace vanto {

/// The interface's fonts: the desktop's default sans-serif stands for the system font; sizes are
/// device-independent pixels.
struct Fonts {
    static QFont system(int pixels, QFont::Weight weight = QFont::Normal);
    static QFont monospaced(int pixels, QFont::Weight weight = QFont::Normal);
};

}  // namespace vanto
