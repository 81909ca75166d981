# The coordinator keeps the desktop awake while tracking through the session bus.
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_link_libraries(VantoAppLib PUBLIC Qt6::DBus)
