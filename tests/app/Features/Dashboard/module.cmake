# The replayed-camera test waits on the coordinator's signals.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(DashboardReplayTests PRIVATE Qt6::Test)
