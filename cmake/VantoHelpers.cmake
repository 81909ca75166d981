# Shared warning flags for every target of the project.
function(vanto_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# Each folder of a component may carry a `module.cmake` that adds what it needs
# (extra libraries, definitions, resources) to the component's target. They are
# picked up automatically so that components stay independent of each other.
function(vanto_include_modules root)
  file(GLOB_RECURSE module_files CONFIGURE_DEPENDS "${root}/*/module.cmake")
  list(SORT module_files)
  foreach(module_file IN LISTS module_files)
    include(${module_file})
  endforeach()
endfunction()
