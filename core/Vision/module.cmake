# Hand detector: our TFLite model reader (flatbuffers), graph runner (XNNPACK) and
# image decoding (stb). Debian's XNNPACK is a static/shared pair that needs
# pthreadpool and cpuinfo at link time.
find_package(PkgConfig REQUIRED)
find_path(VANTO_FLATBUFFERS_INCLUDE flatbuffers/flatbuffers.h REQUIRED)
find_path(VANTO_XNNPACK_INCLUDE xnnpack.h REQUIRED)
find_path(VANTO_STB_INCLUDE stb/stb_image.h REQUIRED)
find_library(VANTO_XNNPACK_LIBRARY XNNPACK REQUIRED)
find_library(VANTO_PTHREADPOOL_LIBRARY pthreadpool REQUIRED)
find_library(VANTO_CPUINFO_LIBRARY NAMES cpuinfo libcpuinfo.so.0)
target_include_directories(VantoCore PRIVATE ${VANTO_FLATBUFFERS_INCLUDE} ${VANTO_XNNPACK_INCLUDE} ${VANTO_STB_INCLUDE})
target_link_libraries(VantoCore PRIVATE ${VANTO_XNNPACK_LIBRARY} ${VANTO_PTHREADPOOL_LIBRARY})
# The 8-bit kernels and the byte crop for processors with AVX-512, AVX-VNNI or AVX2: only
# these files are built for those instructions, and they only run after the processor was
# checked.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(VANTO_RUNTIME_DIR ${CMAKE_CURRENT_LIST_DIR}/Runtime)
  set_source_files_properties(${VANTO_RUNTIME_DIR}/Int8KernelsAvx512.cpp ${VANTO_RUNTIME_DIR}/ImageSamplingAvx512.cpp
    PROPERTIES COMPILE_OPTIONS "-mavx512f;-mavx512bw;-mavx512vl;-mavx512dq;-mavx512vnni;-mfma")
  set_source_files_properties(${VANTO_RUNTIME_DIR}/Int8KernelsAvx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
  # Without fused multiply-adds: the compiler would fuse the bilinear blend's products and
  # sums, which then round differently from the portable blend's.
  set_source_files_properties(${VANTO_RUNTIME_DIR}/ImageSamplingAvx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2")
  set_source_files_properties(${VANTO_RUNTIME_DIR}/Int8KernelsAvxVnni.cpp
    PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma;-mavxvnni")
endif()
if(VANTO_CPUINFO_LIBRARY)
  target_link_libraries(VantoCore PRIVATE ${VANTO_CPUINFO_LIBRARY})
endif()

# The hand models travel with the application: next to the build's executables
# (<build>/share/vanto/models) and into the installed tree.
set(VANTO_MODEL_FILES
  palm_detection_lite.tflite palm_detection_full.tflite hand_landmark_lite.tflite hand_landmark_full.tflite)
set(VANTO_MODEL_OUTPUTS "")
function(vanto_model_file source what)
  get_filename_component(name "${source}" NAME)
  set(target "${CMAKE_BINARY_DIR}/share/vanto/models/${name}")
  add_custom_command(OUTPUT "${target}" COMMAND ${CMAKE_COMMAND} -E copy_if_different "${source}" "${target}"
    DEPENDS "${source}" COMMENT "Copying ${what} ${name}")
  set(VANTO_MODEL_OUTPUTS ${VANTO_MODEL_OUTPUTS} "${target}" PARENT_SCOPE)
  install(FILES "${source}" DESTINATION share/vanto/models)
endfunction()
foreach(model IN LISTS VANTO_MODEL_FILES)
  set(source "${VANTO_CACHE_DIR}/models/${model}")
  if(EXISTS "${source}")
    vanto_model_file("${source}" "hand model")
  else()
    message(WARNING "Hand model ${source} is missing: run scripts/setup")
  endif()
endforeach()
# The models' calibration for running them in 8 bits (made by vanto-calibrate)
# goes next to them.
file(GLOB VANTO_MODEL_RANGES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/models/*.ranges.json")
foreach(source IN LISTS VANTO_MODEL_RANGES)
  vanto_model_file("${source}" "calibration")
endforeach()
add_custom_target(VantoHandModels ALL DEPENDS ${VANTO_MODEL_OUTPUTS})
add_dependencies(VantoCore VantoHandModels)
