# The Windows (mingw-w64) side of cmake/Juce.cmake: finds Debian's native JUCE package for the
# cross-build and supplies the image libraries that Debian's JUCE expects from the system.
include_guard(GLOBAL)

# The package and its juceaide are native; juceaide only runs at build time, so the Linux
# binary is the right one. NO_CMAKE_FIND_ROOT_PATH keeps the mingw root from hiding it.
find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED
  PATHS /usr/lib/x86_64-linux-gnu/cmake
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

# libpng and libjpeg cross-built by scripts/build-mingw-deps.sh (static); zlib from Debian's
# libz-mingw-w64-dev, linked statically through the project's -static link option.
find_library(VOCAL_MINGW_PNG_LIBRARY NAMES libpng16.a libpng.a)
find_library(VOCAL_MINGW_JPEG_LIBRARY NAMES libjpeg.a)
find_path(VOCAL_MINGW_PNG_INCLUDE_DIR NAMES png.h)
find_path(VOCAL_MINGW_JPEG_INCLUDE_DIR NAMES jpeglib.h)
if(NOT VOCAL_MINGW_PNG_LIBRARY OR NOT VOCAL_MINGW_JPEG_LIBRARY
   OR NOT VOCAL_MINGW_PNG_INCLUDE_DIR OR NOT VOCAL_MINGW_JPEG_INCLUDE_DIR)
  message(FATAL_ERROR "libpng or libjpeg for mingw-w64 not found in ${VOCAL_MINGW_PREFIX}: "
                      "run scripts/build-mingw-deps.sh")
endif()

if(NOT TARGET vocal_mingw_image_libraries)
  add_library(vocal_mingw_image_libraries INTERFACE)
  # The wrapper directory comes first: its jpeglib.h forwards to the library's with #include_next.
  target_include_directories(vocal_mingw_image_libraries SYSTEM INTERFACE
    "${CMAKE_CURRENT_LIST_DIR}/juce-mingw"
    "${VOCAL_MINGW_JPEG_INCLUDE_DIR}"
    "${VOCAL_MINGW_PNG_INCLUDE_DIR}")
  target_link_libraries(vocal_mingw_image_libraries INTERFACE
    "${VOCAL_MINGW_PNG_LIBRARY}" "${VOCAL_MINGW_JPEG_LIBRARY}" z)
  # Every target that compiles juce_graphics gets them, as JUCE does with pkg-config on Linux.
  target_link_libraries(juce_graphics INTERFACE vocal_mingw_image_libraries)
endif()
