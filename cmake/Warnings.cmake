# Compiler warnings for the project's own sources: -Wall -Wextra everywhere, and -Werror with
# VOCAL_WERROR (scripts/run-tests.sh turns it on). Included at the end of the top-level
# CMakeLists, it walks every target defined under this source tree and adds the flags to each
# C and C++ source of ours it compiles. Code that is not ours keeps its own flags: JUCE's module
# sources (they come from /usr/share/juce and are compiled with -w), GoogleTest built from
# /usr/src for the Windows tests, and whatever else lives outside the source and build trees.
# The flags go on the sources rather than the targets, so that the command lines of the JUCE
# sources a target compiles, and with them their ccache entries, stay the same.

set(VOCAL_WARNING_FLAGS -Wall -Wextra)
if(VOCAL_WERROR)
  list(APPEND VOCAL_WARNING_FLAGS -Werror)
endif()

function(vocal_targets_under dir result)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdirectory}" NORMALIZE inside)
    if(inside)
      vocal_targets_under("${subdirectory}" more)
      list(APPEND targets ${more})
    endif()
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

function(vocal_add_warnings)
  vocal_targets_under("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceDir ${target} SOURCE_DIR)
    get_target_property(binaryDir ${target} BINARY_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${sourceDir}" NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE inSource)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE inBuild)
      if(NOT inSource AND NOT inBuild)
        continue()
      endif()
      set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${VOCAL_WARNING_FLAGS})
    endforeach()
  endforeach()
endfunction()

vocal_add_warnings()
