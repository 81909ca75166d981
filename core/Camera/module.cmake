# Camera capture through libv4l2; the input-access check asks the X server for XTest.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VANTO_V4L2 REQUIRED IMPORTED_TARGET libv4l2)
find_package(X11 REQUIRED)
target_link_libraries(VantoCore PRIVATE PkgConfig::VANTO_V4L2 X11::X11)

# The help pages on camera and input access travel with the application: next to the
# build's executables (<build>/share/vanto/help) and into the installed tree.
include(GNUInstallDirs)
file(GLOB VANTO_HELP_PAGES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/help/*")
foreach(page IN LISTS VANTO_HELP_PAGES)
  get_filename_component(page_name "${page}" NAME)
  configure_file("${page}" "${CMAKE_BINARY_DIR}/share/vanto/help/${page_name}" COPYONLY)
endforeach()
install(FILES ${VANTO_HELP_PAGES} DESTINATION "${CMAKE_INSTALL_DATADIR}/vanto/help")
target_compile_definitions(VantoCore PRIVATE
  VANTO_HELP_INSTALL_DIR="${CMAKE_INSTALL_FULL_DATADIR}/vanto/help")
