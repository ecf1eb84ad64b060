# JUCE 7.0.5's VST3 client copies a std::vector<int> on the audio thread at every process call
# (ClientBufferMapperData::setUpInputChannels in juce_audio_processors/format_types/
# juce_VST3Common.h: "const auto mapping = map[busIndex];"), one allocation and one release per
# block. Later JUCE versions take a reference there.
#
# vocal_juce_patch_vst3_client(<target>) generates, at configure time, a copy of the installed
# header with that one line taking a reference, and puts its folder first on <target>'s include
# path. The client includes the header with angle brackets through the module path, so the copy
# shadows the installed one in <target>'s translation units and nowhere else. The configure fails
# when the installed header is not the exact text the patch was made for.
include_guard(GLOBAL)

set(VOCAL_VST3COMMON_SHA256 "bd22209c331dda6a1bc7eab610a440a581bf24058db16fab9312563893bb80ac")
# The same text with the one line corrected, line endings (CRLF) kept.
set(VOCAL_VST3COMMON_PATCHED_SHA256 "4feb8558697e4eaef3b90458444d64d9abb2b2101084c6914cd811983ff78381")
set(VOCAL_VST3COMMON_COPY   "const auto mapping = map[busIndex];")
set(VOCAL_VST3COMMON_REF    "const auto& mapping = map[busIndex];")

function(vocal_juce_patch_vst3_client target)
  set(relative "juce_audio_processors/format_types/juce_VST3Common.h")
  set(installed "${JUCE_MODULES_DIR}/${relative}")
  set(folder "${CMAKE_BINARY_DIR}/juce-patched")
  set(patched "${folder}/${relative}")

  if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "The JUCE header ${installed} is missing; Tolvanex needs JUCE 7.0.5's "
                        "module sources (Debian package juce-modules-source).")
  endif()
  # A changed header (a JUCE upgrade) configures again and meets the check below.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${installed}")

  file(SHA256 "${installed}" hash)
  if(NOT hash STREQUAL VOCAL_VST3COMMON_SHA256)
    message(FATAL_ERROR
      "${installed} is not the JUCE 7.0.5 text that cmake/JuceVst3ClientPatch.cmake corrects "
      "(SHA-256 ${hash}, expected ${VOCAL_VST3COMMON_SHA256}). Check whether this JUCE's VST3 "
      "client still copies the bus mapping in ClientBufferMapperData::setUpInputChannels: if it "
      "takes a reference, drop the patch; otherwise update the expected hash and the patch.")
  endif()

  file(READ "${installed}" text)
  string(REPLACE "${VOCAL_VST3COMMON_COPY}" "" without "${text}")
  string(LENGTH "${text}" length)
  string(LENGTH "${without}" lengthWithout)
  string(LENGTH "${VOCAL_VST3COMMON_COPY}" lengthCopy)
  math(EXPR occurrences "(${length} - ${lengthWithout}) / ${lengthCopy}")
  if(NOT occurrences EQUAL 1)
    message(FATAL_ERROR "Expected the line \"${VOCAL_VST3COMMON_COPY}\" once in ${installed}, "
                        "found it ${occurrences} times: the patch does not apply.")
  endif()
  string(REPLACE "${VOCAL_VST3COMMON_COPY}" "${VOCAL_VST3COMMON_REF}" corrected "${text}")
  # file(READ) drops the header's carriage returns; they are put back, and the result is checked
  # byte for byte.
  string(ASCII 13 cr)
  string(REPLACE "\n" "${cr}\n" corrected "${corrected}")

  # Written through configure_file so that an unchanged copy keeps its time stamp.
  set(scratch "${folder}/${relative}.new")
  file(WRITE "${scratch}" "${corrected}")
  file(SHA256 "${scratch}" patchedHash)
  if(NOT patchedHash STREQUAL VOCAL_VST3COMMON_PATCHED_SHA256)
    message(FATAL_ERROR "The corrected copy of ${installed} is not the expected text "
                        "(SHA-256 ${patchedHash}, expected ${VOCAL_VST3COMMON_PATCHED_SHA256}).")
  endif()
  configure_file("${scratch}" "${patched}" COPYONLY)
  file(REMOVE "${scratch}")

  target_include_directories(${target} SYSTEM BEFORE PRIVATE "${folder}")
endfunction()
