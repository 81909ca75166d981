# Input back ends: X11 (XTest, RandR) and /dev/uinput (libevdev).
find_package(X11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VANTO_LIBEVDEV REQUIRED IMPORTED_TARGET libevdev)
if(NOT X11_XTest_FOUND OR NOT X11_Xrandr_FOUND)
  message(FATAL_ERROR "XTest and XRandR development files are needed (libxtst-dev, libxrandr-dev)")
endif()
target_link_libraries(VantoCore PRIVATE X11::X11 X11::Xtst X11::Xrandr PkgConfig::VANTO_LIBEVDEV)
