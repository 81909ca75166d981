#pragma once

#include <optional>

#include <QColor>
#include <QPalette>

namespace vanto {

/// What the desktop tells of the panel that shows the tray item.
struct PanelColours {
    /// The colour the tray asks its icons to be drawn in.
    std::optional<QColor> foreground;
    /// The colour behind the tray's icons.
    std::optional<QColor> background;
};

/// The tray item's glyph is drawn in one colour, chosen to read on its panel: the tray's own
/// foreground when it names one; otherwise the near-black or the light glyph, whichever stands
/// out more from the tray's background, or when that is unknown from the desktop palette's
/// window colour.
struct TrayIconTint {
    static QColor darkGlyph();
    static QColor lightGlyph();

    static QColor choose(const PanelColours& panel, const QPalette& desktop);
};

}  // namespace vanto
