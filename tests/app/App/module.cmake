# The coordinator's tests watch its change signals.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(AppLifecycleManagerTests PRIVATE Qt6::Test)
target_link_libraries(TrackingPipelineTests PRIVATE Qt6::Test)
target_link_libraries(TrackingEndToEndX11Tests PRIVATE Qt6::Test)
