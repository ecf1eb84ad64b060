# The dist target: what the main job ships, built under <build>/packaging/ and copied into
# VOCAL_DIST_DIR together with a SHA256SUMS of everything there.
#   windows preset: the installer and the zip (packaging/windows/)
#   linux preset:   the Debian package (packaging/linux/)
# It builds the plug-ins (and, for Linux, vocal-render) but no test, benchmark or test host.

set(VOCAL_DIST_DIR "${PROJECT_SOURCE_DIR}/dist" CACHE PATH
    "Where the dist target puts the installer, the zip, the Debian package and SHA256SUMS")
set(VOCAL_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(VOCAL_PACKAGE_OUTPUT_DIR "${PROJECT_BINARY_DIR}/packaging")

# File names, known to both build trees (the native tests check the Windows files).
set(VOCAL_WINDOWS_DIST_BASE "${VOCAL_SUITE_FILE_NAME}-${PROJECT_VERSION}-win64")
set(VOCAL_WINDOWS_SETUP_NAME "${VOCAL_WINDOWS_DIST_BASE}-setup.exe")
set(VOCAL_WINDOWS_ZIP_NAME "${VOCAL_WINDOWS_DIST_BASE}.zip")

if(NOT TARGET Tolvanex_VST3 OR NOT TARGET OrvikVocal OR NOT TARGET OrvikVocalClap)
  return()
endif()
if(VOCAL_WINDOWS)
  include("${VOCAL_PACKAGING_DIR}/windows/WindowsDist.cmake")
elseif(TARGET vocal-render)
  include("${VOCAL_PACKAGING_DIR}/linux/DebianPackage.cmake")
endif()

# Their tests need every target defined, so they join here rather than from tests/.
if(BUILD_TESTING AND NOT VOCAL_WINDOWS)
  add_subdirectory("${PROJECT_SOURCE_DIR}/tests/packaging" "${PROJECT_BINARY_DIR}/tests/packaging")
endif()
