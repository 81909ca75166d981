# The X11 tests talk to the X server directly as a separate client.
if(TARGET InputEventsX11Tests)
  find_package(X11 REQUIRED)
  target_link_libraries(InputEventsX11Tests PRIVATE X11::X11)
endif()
