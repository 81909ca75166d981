# Coverage-guided fuzzing of the stored-settings decoder (needs clang's libFuzzer).
# Off by default; the seeded mutation test SettingsDecoderFuzzTests runs in every build.
option(VANTO_BUILD_FUZZERS "Build libFuzzer targets (clang only)" OFF)
if(VANTO_BUILD_FUZZERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  file(GLOB settings_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/Configuration/*.cpp)
  add_executable(SettingsDecoderFuzzer ${CMAKE_CURRENT_LIST_DIR}/fuzz/SettingsDecoderFuzzer.cpp ${settings_fuzz_sources})
  target_compile_options(SettingsDecoderFuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(SettingsDecoderFuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(SettingsDecoderFuzzer PRIVATE VantoCore)
endif()
