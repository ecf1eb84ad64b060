# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${MINGW_TRIPLE}-windres)

# Libraries built for mingw by scripts/build-mingw-deps.sh (libpng, libjpeg) live in this prefix.
if(DEFINED ENV{VOCAL_MINGW_PREFIX})
  set(VOCAL_MINGW_PREFIX "$ENV{VOCAL_MINGW_PREFIX}")
else()
  set(VOCAL_MINGW_PREFIX "$ENV{HOME}/.cache/vocal-strips/mingw-w64")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} "${VOCAL_MINGW_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
