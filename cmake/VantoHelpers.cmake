# Shared warning flags for every target of the project.
function(vanto_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# Each folder of a component may carry a `module.cmake` that adds what it needs
# (extra libraries, definitions, resources) to the component's target. They are
# picked up automatically so that components stay independent of each other.
function(vanto_include_modules root)
  file(GLOB_RECURSE module_files CONFIGURE_DEPENDS "${root}/*/module.cmake")
  list(SORT module_files)
  foreach(module_file IN LISTS module_files)
    include(${module_file})
  endforeach()
endfunction()

# Headers that most files of the app and the tests parse: each compiles them once per build into a
# precompiled header (see app/ and tests/). Only stable outside headers belong here, never the
# project's own. The engine's files spend their time generating code, not parsing: it has none.
set(VANTO_STD_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <string> <string_view>
  <thread> <utility> <vector>)
set(VANTO_QT_PCH_HEADERS
  <QAbstractButton> <QApplication> <QColor> <QFontMetrics> <QHBoxLayout> <QImage> <QLabel>
  <QMouseEvent> <QObject> <QPainter> <QPainterPath> <QPointer> <QScrollArea> <QString> <QTimer>
  <QVBoxLayout> <QWidget>)
