# libFuzzer target of the stored-settings decoder; the seeded mutation test
# SettingsDecoderFuzzTests runs in every build.
if(VANTO_FUZZERS_ENABLED)
  file(GLOB settings_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/Configuration/*.cpp)
  vanto_add_fuzzer(SettingsDecoderFuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/SettingsDecoderFuzzer.cpp ${settings_fuzz_sources})
endif()
