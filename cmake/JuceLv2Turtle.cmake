# JUCE 7.0.5's LV2 client writes its bundle's .ttl files by running the linked plug-in
# (juce_lv2_helper, a post-build step). What it writes does not pass the LV2 schemas
# (lv2_validate): the plug-in is not typed doap:Project though it has a doap:maintainer and
# doap:release, parameters carry lv2:portProperty (a port's property), an empty web page and mail
# address become <> (the file's own address), the UI lists
# ui:noUserResize as extension data and opts:interface as a feature, and the factory presets use a
# property <URI:Program> that nothing defines. None of it changes what a host does with the
# plug-in.
#
# vocal_juce_lv2_turtle_fix(<LV2 target> <plug-in URI>) corrects the files after JUCE's step,
# each correction applied to text that must be there exactly as JUCE 7.0.5 writes it; anything
# else stops the build with a message (a JUCE upgrade: check the files and this script again).
# Run as a script (cmake -DBUNDLE=... -DURI=... -P) it makes the corrections in BUNDLE.

if(CMAKE_SCRIPT_MODE_FILE)
  function(correct file old new)
    file(READ "${BUNDLE}/${file}" text)
    string(REPLACE "${old}" "" without "${text}")
    string(LENGTH "${text}" length)
    string(LENGTH "${without}" lengthWithout)
    string(LENGTH "${old}" lengthOld)
    math(EXPR occurrences "(${length} - ${lengthWithout}) / ${lengthOld}")
    if(NOT occurrences EQUAL 1)
      message(FATAL_ERROR "${BUNDLE}/${file}: expected \"${old}\" once, found it ${occurrences} "
                          "times; JUCE's LV2 client writes other text than cmake/JuceLv2Turtle.cmake "
                          "corrects.")
    endif()
    string(REPLACE "${old}" "${new}" text "${text}")
    file(WRITE "${BUNDLE}/${file}" "${text}")
  endfunction()

  correct(dsp.ttl "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , doap:Project ;\n")
  correct(dsp.ttl "\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n" "")
  # The company has no web page or mail address in the plug-in (the VST3's are empty too); JUCE
  # writes them as <>, which hosts read as the address of dsp.ttl itself.
  correct(dsp.ttl "\t\tfoaf:homepage <> ;\n" "")
  correct(dsp.ttl "\t\tfoaf:mbox <> ;\n" "")
  correct(ui.ttl "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n"
                 "\t\topts:interface ,\n\t\tui:resize ;\n")
  correct(ui.ttl "\t\tui:resize ,\n\t\topts:interface ,\n\t\topts:options ;\n"
                 "\t\tui:resize ,\n\t\topts:options ;\n")
  file(APPEND "${BUNDLE}/manifest.ttl"
    "<${URI}:Program>\n"
    "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
    "\trdfs:label \"factory preset number\" ;\n"
    "\trdfs:range xsd:int .\n")
  return()
endif()

function(vocal_juce_lv2_turtle_fix target uri)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DBUNDLE=$<TARGET_FILE_DIR:${target}>" "-DURI=${uri}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    VERBATIM)
endfunction()
