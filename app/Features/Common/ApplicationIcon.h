#pragma once

#include <QIcon>
#include <QString>

namespace vanto {

/// The application's name; also the class of its windows, which the desktop entry names
/// (StartupWMClass) so that the desktop matches windows to it.
inline constexpr const char* kApplicationName = VANTO_APPLICATION_NAME;
/// The name under which the desktop knows Vanto: its desktop entry ("vanto.desktop") and its
/// icon in the icon theme. The windows and the tray item carry it too.
inline constexpr const char* kApplicationIconName = VANTO_ICON_NAME;

/// An icon that draws `pixels` and carries the theme name `name`, for desktops that look
/// icons up by name (a tray host may show the theme's icon of that name instead).
QIcon namedIcon(const QString& name, const QIcon& pixels);

}  // namespace vanto
