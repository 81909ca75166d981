# The coordinator's tests watch its change signals.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(AppLifecycleManagerTests PRIVATE Qt6::Test)
