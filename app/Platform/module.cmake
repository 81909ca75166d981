# The X11 platform layer of the shell: global hotkey (XInput2), window list and activation (EWMH),
# the pointer panel's shape (XShape) and compositor detection.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VANTO_SHELL_X11 REQUIRED IMPORTED_TARGET x11 xi xext)
target_link_libraries(VantoAppLib PUBLIC PkgConfig::VANTO_SHELL_X11)

# One running instance per user: a later launch reaches it over a local socket.
find_package(Qt6 REQUIRED COMPONENTS Network)
target_link_libraries(VantoAppLib PUBLIC Qt6::Network)
