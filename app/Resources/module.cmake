# What a Linux desktop needs to list and show Vanto: the desktop entry (share/applications) and
# the application icon in the hicolor theme's usual sizes, made from the logo. The icon's name is
# also the entry's file name and is carried by the windows and the tray item; the application's
# name is also its windows' class (the entry's StartupWMClass).
include(GNUInstallDirs)
set(VANTO_APPLICATION_NAME "Vanto")
set(VANTO_ICON_NAME "vanto")
set(VANTO_PROGRAM_NAME "vanto")
set(VANTO_ICON_SIZES 16 22 24 32 48 64 128 256 512)
target_compile_definitions(VantoAppLib PUBLIC
  VANTO_APPLICATION_NAME="${VANTO_APPLICATION_NAME}" VANTO_ICON_NAME="${VANTO_ICON_NAME}")

set(logo "${CMAKE_CURRENT_LIST_DIR}/AppLogo.png")
set(icon_folder "${CMAKE_BINARY_DIR}/share/icons/hicolor")
set(icon_files "")
foreach(size IN LISTS VANTO_ICON_SIZES)
  list(APPEND icon_files "${icon_folder}/${size}x${size}/apps/${VANTO_ICON_NAME}.png")
  install(FILES "${icon_folder}/${size}x${size}/apps/${VANTO_ICON_NAME}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND vanto-icons "${logo}" "${icon_folder}" ${VANTO_ICON_NAME} ${VANTO_ICON_SIZES}
  DEPENDS vanto-icons "${logo}" COMMENT "Making the application icon's sizes" VERBATIM)
add_custom_target(VantoDesktopIcons ALL DEPENDS ${icon_files})

set(VANTO_DESKTOP_STAGING "${CMAKE_BINARY_DIR}/share/applications/${VANTO_ICON_NAME}.desktop")
configure_file("${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake.in"
  "${CMAKE_BINARY_DIR}/InstallDesktopEntry.cmake" @ONLY)
install(SCRIPT "${CMAKE_BINARY_DIR}/InstallDesktopEntry.cmake")
