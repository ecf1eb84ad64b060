# vocal_add_version_resource(<target> <description> <product>)
# Gives a Windows module a version resource with the project's version and company name.
# (JUCE 7.0.5's CMake adds its generated resource script to applications only, not plug-ins.)
include_guard(GLOBAL)

function(vocal_add_version_resource target resource_description resource_product)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VersionResource.rc.in" "${script}" @ONLY)
  target_sources(${target} PRIVATE "${script}")
endfunction()
