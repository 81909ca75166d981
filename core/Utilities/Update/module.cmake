# The updater: libcurl (release check and download), libzip (unpacking),
# libsodium (bundle signatures), and what this build is and where it looks for releases.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VANTO_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(VANTO_LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(VANTO_SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(VantoCore PRIVATE PkgConfig::VANTO_CURL PkgConfig::VANTO_LIBZIP PkgConfig::VANTO_SODIUM)

set(VANTO_UPDATE_API_BASE "https://api.github.com" CACHE STRING "Release service API address (no trailing slash)")
set(VANTO_UPDATE_WEB_BASE "https://github.com" CACHE STRING "Release service web address (no trailing slash)")
set(VANTO_UPDATE_OWNER "" CACHE STRING "Account that owns the Vanto repository whose releases are installed")
set(VANTO_UPDATE_PUBLIC_KEY "" CACHE STRING
  "Ed25519 public key (64 hex digits) that release bundles must be signed with; empty refuses every install")

# The version and commit this build is made from (a bundle's Info.json takes precedence).
find_package(Git QUIET)
set(VANTO_BUILD_VERSION "${PROJECT_VERSION}")
set(VANTO_BUILD_COMMIT "local-dev")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --abbrev=0 --match "v[0-9]*"
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE vanto_git_tag
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE vanto_git_tag_result)
  if(vanto_git_tag_result EQUAL 0 AND vanto_git_tag)
    string(REPLACE "v" "" VANTO_BUILD_VERSION "${vanto_git_tag}")
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE vanto_git_commit
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE vanto_git_commit_result)
  if(vanto_git_commit_result EQUAL 0 AND vanto_git_commit)
    set(VANTO_BUILD_COMMIT "${vanto_git_commit}")
  endif()
endif()

set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/UpdateConfiguration.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  VANTO_BUILD_VERSION="${VANTO_BUILD_VERSION}"
  VANTO_BUILD_COMMIT="${VANTO_BUILD_COMMIT}"
  VANTO_UPDATE_API_BASE="${VANTO_UPDATE_API_BASE}"
  VANTO_UPDATE_WEB_BASE="${VANTO_UPDATE_WEB_BASE}"
  VANTO_UPDATE_OWNER="${VANTO_UPDATE_OWNER}"
  VANTO_UPDATE_PUBLIC_KEY="${VANTO_UPDATE_PUBLIC_KEY}")
