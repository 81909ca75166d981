# The shell's X11 tests send keys and clicks with XTest and inspect windows with Xlib.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VANTO_SHELL_XTEST REQUIRED IMPORTED_TARGET xtst x11 xext)
target_link_libraries(ShellX11Tests PRIVATE PkgConfig::VANTO_SHELL_XTEST)
