# The coordinator's tests watch its change signals.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(AppLifecycleManagerTests PRIVATE Qt6::Test)
target_link_libraries(TrackingPipelineTests PRIVATE Qt6::Test)
target_link_libraries(TrackingEndToEndX11Tests PRIVATE Qt6::Test)
# The desktop integration test installs the build into temporary prefixes and reads the main
# window's class from the X server.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VANTO_DESKTOP_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(DesktopIntegrationX11Tests PRIVATE PkgConfig::VANTO_DESKTOP_X11)
target_compile_definitions(DesktopIntegrationX11Tests PRIVATE VANTO_CMAKE_COMMAND="${CMAKE_COMMAND}")
