# Gathers what the Windows installer and zip ship into one folder, fresh each time:
#   cmake -DBUNDLE=<Tolvanex.vst3> -DORVIK_BUNDLE=<OrvikVocal.vst3> -DMODULE=<OrvikVocal.dll>
#         -DCLAP_MODULE=<OrvikVocal.clap> -DREADME=<README.txt> -DLICENSE=<GPL text> -DSTAGE=<folder>
#         -P StageWindows.cmake
foreach(var BUNDLE ORVIK_BUNDLE MODULE CLAP_MODULE README LICENSE STAGE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "StageWindows.cmake: -D${var}=... is missing")
  endif()
endforeach()
foreach(bundle IN ITEMS "${BUNDLE}" "${ORVIK_BUNDLE}")
  if(NOT IS_DIRECTORY "${bundle}")
    message(FATAL_ERROR "StageWindows.cmake: the bundle ${bundle} is missing")
  endif()
endforeach()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
file(COPY "${BUNDLE}" "${ORVIK_BUNDLE}" DESTINATION "${STAGE}")
file(COPY "${MODULE}" DESTINATION "${STAGE}")
file(COPY "${CLAP_MODULE}" DESTINATION "${STAGE}")

# Text files with Windows line ends, for Notepad and the installer's licence page.
function(copy_text from to)
  file(READ "${from}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${STAGE}/${to}" "${text}")
endfunction()
copy_text("${README}" README.txt)
copy_text("${LICENSE}" COPYING.txt)
