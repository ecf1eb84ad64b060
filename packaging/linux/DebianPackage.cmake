# The linux preset's dist target: the Debian package, built with CPack,
#   <build>/packaging/vocal-strips_<version>_amd64.deb
# copied into VOCAL_DIST_DIR. It holds
#   /usr/lib/vst3/Tolvanex.vst3      the VST3 bundles (the system-wide VST3 folder)
#   /usr/lib/vst3/OrvikVocal.vst3
#   /usr/lib/vst/OrvikVocal.so       the VST 2.4 module (the folder Linux VST 2 hosts scan)
#   /usr/lib/lv2/Tolvanex.lv2        the LV2 bundles (the system-wide LV2 folder)
#   /usr/lib/lv2/OrvikVocal.lv2
#   /usr/lib/clap/OrvikVocal.clap    the CLAP module (the system-wide CLAP folder)
#   /usr/bin/vocal-render            with its manual page
# and its Depends come from dpkg-shlibdeps.

set(deb_component "${VOCAL_DEBIAN_PACKAGE_NAME}")
set(deb_doc_dir "share/doc/${VOCAL_DEBIAN_PACKAGE_NAME}")
set(deb_generated "${VOCAL_PACKAGE_OUTPUT_DIR}/files")

# The LV2 modules, each going into its bundle folder under /usr/lib/lv2.
set(deb_orvik_lv2_modules OrvikVocal_LV2)
if(TARGET OrvikVocal_LV2_UI)
  list(APPEND deb_orvik_lv2_modules OrvikVocal_LV2_UI)
endif()
set(deb_lv2_modules Tolvanex_LV2 ${deb_orvik_lv2_modules})
# Their file names in the bundles, for stripping.
set(deb_lv2_files lib/lv2/Tolvanex.lv2/libTolvanex.so lib/lv2/OrvikVocal.lv2/OrvikVocal.so)
if(TARGET OrvikVocal_LV2_UI)
  list(APPEND deb_lv2_files lib/lv2/OrvikVocal.lv2/OrvikVocal_ui.so)
endif()
# JUCE writes Tolvanex's .ttl files beside its module after linking; OrvikVocal's are configured.
set(deb_tolvanex_lv2_bundle
    "${PROJECT_BINARY_DIR}/tolvanex/Tolvanex_artefacts/${CMAKE_BUILD_TYPE}/LV2/Tolvanex.lv2")

# Bound at load time, with read-only relocations, as Debian builds its own binaries.
foreach(target IN ITEMS Tolvanex_VST3 OrvikVocal_VST3 OrvikVocal OrvikVocalClap vocal-render ${deb_lv2_modules})
  target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
endforeach()

# The bundle's module goes in through install(TARGETS) so that CPack strips it.
install(TARGETS Tolvanex_VST3
  LIBRARY DESTINATION lib/vst3/Tolvanex.vst3/Contents/x86_64-linux
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT ${deb_component})
install(TARGETS OrvikVocal_VST3
  LIBRARY DESTINATION lib/vst3/OrvikVocal.vst3/Contents/x86_64-linux
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT ${deb_component})
install(TARGETS OrvikVocal
  LIBRARY DESTINATION lib/vst
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT ${deb_component})
install(TARGETS Tolvanex_LV2
  LIBRARY DESTINATION lib/lv2/Tolvanex.lv2
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT ${deb_component})
install(TARGETS ${deb_orvik_lv2_modules}
  LIBRARY DESTINATION lib/lv2/OrvikVocal.lv2
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT ${deb_component})
foreach(bundle IN ITEMS "${deb_tolvanex_lv2_bundle}" "${VOCAL_ORVIK_LV2_BUNDLE}")
  get_filename_component(name "${bundle}" NAME)
  install(DIRECTORY "${bundle}/" DESTINATION "lib/lv2/${name}" COMPONENT ${deb_component}
          FILES_MATCHING PATTERN "*.ttl")
endforeach()
install(TARGETS OrvikVocalClap
  LIBRARY DESTINATION lib/clap
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT ${deb_component})
install(TARGETS vocal-render RUNTIME DESTINATION bin COMPONENT ${deb_component})
# A stripped install (CPack's) also drops the sections that only name the compiler, as
# Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file IN ITEMS bin/vocal-render lib/vst/OrvikVocal.so lib/clap/OrvikVocal.clap
                          lib/vst3/Tolvanex.vst3/Contents/x86_64-linux/Tolvanex.so
                          lib/vst3/OrvikVocal.vst3/Contents/x86_64-linux/OrvikVocal.so
                          ${deb_lv2_files})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()" COMPONENT ${deb_component})

configure_file("${CMAKE_CURRENT_LIST_DIR}/vocal-render.1.in" "${deb_generated}/vocal-render.1" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${deb_generated}/changelog" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/copyright.in" "${deb_generated}/copyright" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" "${deb_generated}/lintian-overrides"
               COPYONLY)
foreach(doc IN ITEMS vocal-render.1 changelog)
  add_custom_command(
    OUTPUT "${deb_generated}/${doc}.gz"
    COMMAND gzip -9 -n -f -k "${deb_generated}/${doc}"
    DEPENDS "${deb_generated}/${doc}"
    VERBATIM)
endforeach()

install(FILES "${deb_generated}/vocal-render.1.gz" DESTINATION share/man/man1
  COMPONENT ${deb_component})
install(FILES "${deb_generated}/copyright" "${deb_generated}/changelog.gz" DESTINATION ${deb_doc_dir}
  COMPONENT ${deb_component})
install(FILES "${deb_generated}/lintian-overrides" DESTINATION share/lintian/overrides
  RENAME ${VOCAL_DEBIAN_PACKAGE_NAME} COMPONENT ${deb_component})

# cpack installs the built tree as it is: building the dist target builds what goes in first,
# and nothing else (no "all" before installing).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};${deb_component};/")
set(CPACK_PACKAGE_NAME "${VOCAL_DEBIAN_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "${VOCAL_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VOCAL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DIRECTORY "${VOCAL_PACKAGE_OUTPUT_DIR}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 2)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vocal channel-strip plug-ins (VST3, VST 2.4, LV2, CLAP) and a renderer")
set(CPACK_PACKAGE_DESCRIPTION
"Two vocal channel-strip effect plug-ins for Linux hosts, and a renderer for the
command line.

Tolvanex (VST3 in /usr/lib/vst3, LV2 in /usr/lib/lv2) runs low cut, gate,
compressor, de-esser, presence and air EQ, a feedback delay, output gain and
reverb, with twelve parameters and six factory presets.

Orvik Vocal GOLD (VST3 in /usr/lib/vst3, VST 2.4 in /usr/lib/vst, LV2 in
/usr/lib/lv2, CLAP in /usr/lib/clap) is a fixed stereo strip steered by eight
knobs, each at its home setting in the centre.

vocal-render runs audio files through either plug-in offline, as a host would.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens the X11 libraries at run time (dlopen) for windows and the display; without them
# the plug-ins still process audio but Tolvanex cannot show its editor.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(VOCAL_DEBIAN_PACKAGE_FILE_NAME "${VOCAL_DEBIAN_PACKAGE_NAME}_${PROJECT_VERSION}_${deb_architecture}.deb")
set(VOCAL_DEBIAN_PACKAGE_FILE "${VOCAL_PACKAGE_OUTPUT_DIR}/${VOCAL_DEBIAN_PACKAGE_FILE_NAME}")
# CPack runs again only when something that goes into the package has changed.
add_custom_command(
  OUTPUT "${VOCAL_DEBIAN_PACKAGE_FILE}"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${VOCAL_DEBIAN_PACKAGE_FILE}"
  COMMAND "${CMAKE_CPACK_COMMAND}" --config "${PROJECT_BINARY_DIR}/CPackConfig.cmake"
  DEPENDS Tolvanex_VST3 OrvikVocal_VST3 OrvikVocal OrvikVocalClap vocal-render ${deb_lv2_modules}
          "${deb_generated}/vocal-render.1.gz" "${deb_generated}/changelog.gz"
          "${deb_generated}/copyright" "${deb_generated}/lintian-overrides"
          "${PROJECT_BINARY_DIR}/CPackConfig.cmake"
  WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
  COMMENT "Building ${VOCAL_DEBIAN_PACKAGE_FILE_NAME}"
  VERBATIM)
add_custom_target(dist
  COMMAND "${VOCAL_PACKAGING_DIR}/publish-dist.sh" "${VOCAL_DIST_DIR}" "${VOCAL_DEBIAN_PACKAGE_FILE}"
  DEPENDS "${VOCAL_DEBIAN_PACKAGE_FILE}"
  COMMENT "Copying ${VOCAL_DEBIAN_PACKAGE_FILE_NAME} into ${VOCAL_DIST_DIR}"
  VERBATIM)
