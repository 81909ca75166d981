# libFuzzer target of the hand-model reader and graph runner, and the program that writes
# its seed corpus (fuzz/corpus); the seeded mutation test TfliteModelFuzzTests runs in every build.
if(VANTO_FUZZERS_ENABLED)
  vanto_add_fuzzer(TfliteModelFuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/TfliteModelFuzzer.cpp
    ${CMAKE_SOURCE_DIR}/core/Vision/Runtime/TfliteReader.cpp ${CMAKE_SOURCE_DIR}/core/Vision/Runtime/GraphRunner.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/TfliteModelWriter.cpp)
endif()
if(VANTO_BUILD_FUZZERS)
  add_executable(WriteModelSeeds ${CMAKE_CURRENT_LIST_DIR}/fuzz/WriteModelSeeds.cpp)
  target_link_libraries(WriteModelSeeds PRIVATE VantoTestSupport)
endif()
