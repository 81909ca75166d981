# Camera capture through libv4l2, MJPEG frames decoded with libjpeg(-turbo); the input-access
# check asks the X server for XTest.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VANTO_V4L2 REQUIRED IMPORTED_TARGET libv4l2)
pkg_check_modules(VANTO_JPEG REQUIRED IMPORTED_TARGET libjpeg)
find_package(X11 REQUIRED)
target_link_libraries(VantoCore PRIVATE PkgConfig::VANTO_V4L2 PkgConfig::VANTO_JPEG X11::X11)
# The YUV converter for processors with AVX2: only this file is built for it, and it only runs
# after the processor was checked.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/YuvConversionAvx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2")
endif()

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
