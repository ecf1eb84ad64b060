# The windows preset's dist target: the NSIS installer and the zip of the same files,
#   <build>/packaging/VocalStrips-<version>-win64-setup.exe
#   <build>/packaging/VocalStrips-<version>-win64.zip
# copied into VOCAL_DIST_DIR. makensis (Debian's nsis) builds the 64-bit installer on Linux.

find_program(VOCAL_MAKENSIS makensis)
if(NOT VOCAL_MAKENSIS)
  message(STATUS "makensis not found: the dist target needs nsis (scripts/install-deps.sh)")
  set(VOCAL_MAKENSIS makensis)
endif()

set(dist_base "${VOCAL_WINDOWS_DIST_BASE}")
set(dist_out "${VOCAL_PACKAGE_OUTPUT_DIR}")
set(dist_stage "${dist_out}/${dist_base}")
set(dist_staged "${dist_out}/${dist_base}.staged")
set(dist_setup "${dist_out}/${VOCAL_WINDOWS_SETUP_NAME}")
set(dist_zip "${dist_out}/${VOCAL_WINDOWS_ZIP_NAME}")
set(dist_nsi "${CMAKE_CURRENT_LIST_DIR}/VocalStrips.nsi")
set(dist_readme "${dist_out}/README.txt")
# Debian's copy of the licence text (base-files).
set(dist_license_text /usr/share/common-licenses/GPL-3)

configure_file("${CMAKE_CURRENT_LIST_DIR}/README.txt.in" "${dist_readme}" @ONLY)

add_custom_command(
  OUTPUT "${dist_staged}"
  COMMAND "${CMAKE_COMMAND}"
          "-DBUNDLE=$<GENEX_EVAL:$<TARGET_PROPERTY:Tolvanex_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
          "-DORVIK_BUNDLE=$<TARGET_PROPERTY:OrvikVocal_VST3,VOCAL_BUNDLE_DIR>"
          "-DMODULE=$<TARGET_FILE:OrvikVocal>" "-DCLAP_MODULE=$<TARGET_FILE:OrvikVocalClap>"
          "-DREADME=${dist_readme}" "-DLICENSE=${dist_license_text}"
          "-DSTAGE=${dist_stage}" -P "${CMAKE_CURRENT_LIST_DIR}/StageWindows.cmake"
  COMMAND "${CMAKE_COMMAND}" -E touch "${dist_staged}"
  DEPENDS Tolvanex_VST3 OrvikVocal_VST3 OrvikVocal OrvikVocalClap "${dist_readme}" "${dist_license_text}"
          "${CMAKE_CURRENT_LIST_DIR}/StageWindows.cmake"
  COMMENT "Gathering the Windows files to ship in ${dist_stage}"
  VERBATIM)

add_custom_command(
  OUTPUT "${dist_setup}"
  COMMAND "${VOCAL_MAKENSIS}" -V2 -WX -INPUTCHARSET UTF8
          "-DVERSION=${PROJECT_VERSION}" "-DCOMPANY=${VOCAL_COMPANY_NAME}"
          "-DSUITE=${VOCAL_SUITE_NAME}" "-DSTAGE=${dist_stage}" "-DOUTFILE=${dist_setup}" "${dist_nsi}"
  DEPENDS "${dist_staged}" "${dist_nsi}"
  COMMENT "Building the installer ${dist_base}-setup.exe"
  VERBATIM)

add_custom_command(
  OUTPUT "${dist_zip}"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${dist_zip}"
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${dist_zip}" --format=zip -- "${dist_base}"
  WORKING_DIRECTORY "${dist_out}"
  DEPENDS "${dist_staged}"
  COMMENT "Zipping ${dist_base}.zip"
  VERBATIM)

add_custom_target(dist
  COMMAND "${VOCAL_PACKAGING_DIR}/publish-dist.sh" "${VOCAL_DIST_DIR}" "${dist_setup}" "${dist_zip}"
  DEPENDS "${dist_setup}" "${dist_zip}"
  COMMENT "Copying the installer and the zip into ${VOCAL_DIST_DIR}"
  VERBATIM)
