# The updater's tests run a loopback HTTP server and build zip archives by hand.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VANTO_TEST_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(VANTO_TEST_LIBZIP REQUIRED IMPORTED_TARGET libzip)
file(GLOB vanto_update_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Tests.cpp)
foreach(test_file IN LISTS vanto_update_tests)
  get_filename_component(test_name ${test_file} NAME_WE)
  target_link_libraries(${test_name} PRIVATE PkgConfig::VANTO_TEST_HTTPLIB PkgConfig::VANTO_TEST_LIBZIP)
endforeach()

# libFuzzer targets of the release service's reply and of the downloaded update archive; their
# seeded mutation tests (ReleasePayloadFuzzTests, UpdateArchiveFuzzTests) run in every build.
if(VANTO_FUZZERS_ENABLED)
  pkg_check_modules(VANTO_FUZZ_SODIUM REQUIRED IMPORTED_TARGET libsodium)
  set(update_sources ${CMAKE_SOURCE_DIR}/core/Utilities/Update)
  vanto_add_fuzzer(ReleasePayloadFuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/ReleasePayloadFuzzer.cpp
    ${update_sources}/ReleaseManifest.cpp)
  vanto_add_fuzzer(UpdateArchiveFuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/UpdateArchiveFuzzer.cpp
    ${update_sources}/ZipArchive.cpp ${update_sources}/BundleSignature.cpp
    LIBRARIES PkgConfig::VANTO_TEST_LIBZIP PkgConfig::VANTO_FUZZ_SODIUM)
endif()
