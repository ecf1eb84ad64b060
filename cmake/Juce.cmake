# Finds Debian's JUCE and holds the settings that every JUCE-based target of the project shares.
#
# After include(Juce):
#   VOCAL_JUCE_AVAILABLE     ON when the JUCE targets can be built for this platform.
#   vocal_juce_settings(<target> <PUBLIC|PRIVATE|INTERFACE>)
#                            Adds the common JUCE compile definitions to <target>.
#   vocal_juce_quiet_sources(<target>)
#                            Silences JUCE's own warnings (in its headers and in the module
#                            sources that <target> compiles), leaving our sources' warnings alone.
#   vocal_juce_export_usage(<target>)
#                            Makes a static library that compiles JUCE modules usable by other
#                            targets without compiling JUCE again: its include directories and
#                            compile definitions become interface requirements, while the module
#                            sources stay private to it.
#
# Every directory that builds JUCE targets includes this file: the variables are directory-scoped,
# while JUCE itself is found once.

set(VOCAL_JUCE_AVAILABLE OFF)

if(VOCAL_WINDOWS)
  include("${CMAKE_CURRENT_LIST_DIR}/JuceWindows.cmake")
elseif(NOT COMMAND juce_add_plugin)
  find_package(JUCE 7.0.5 CONFIG REQUIRED)
endif()
set(VOCAL_JUCE_AVAILABLE ON)

# JUCE_WEB_BROWSER: Debian's JUCE would need gtk headers for the web view.
# JUCE_USE_CURL: the plug-in and hosts make no network requests; with it JUCE links curl.
# JUCE_VST3_CAN_REPLACE_VST2: no VST2 interface is shipped with JUCE.
# JUCE_USE_FLAC / JUCE_USE_OGGVORBIS: Debian's JUCE uses the system codecs but its CMake
#   package does not link them; WAV and AIFF are all the tools read and write.
set(VOCAL_JUCE_DEFINITIONS
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_REPORT_APP_USAGE=0)

function(vocal_juce_settings target scope)
  target_compile_definitions(${target} ${scope} ${VOCAL_JUCE_DEFINITIONS})
endfunction()

# GCC 12 reports -Wdangling-pointer and other warnings inside JUCE's own code. The module
# directory becomes a system include directory (GCC then drops warnings from its headers) and
# the module sources that <target> compiles are built without warnings; our own sources keep
# every warning.
file(GLOB VOCAL_JUCE_MODULE_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp")

function(vocal_juce_quiet_sources target)
  target_include_directories(${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
  set_source_files_properties(${VOCAL_JUCE_MODULE_SOURCES} TARGET_DIRECTORY ${target}
    PROPERTIES COMPILE_OPTIONS -w)
endfunction()

function(vocal_juce_export_usage target)
  target_include_directories(${target} SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
  target_include_directories(${target} INTERFACE
    $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} INTERFACE
    $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
endfunction()

# Warnings for the project's own JUCE-based sources.
set(VOCAL_JUCE_OWN_WARNINGS -Wall -Wextra)
