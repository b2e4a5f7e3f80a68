# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads).
# Programs built for the tests run through wine (tests/windows/wine-run), in
# a wine prefix of the build folder's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(HLV_MINGW_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${HLV_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HLV_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${HLV_MINGW_HOST}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${HLV_MINGW_HOST})
if(HLV_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${HLV_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

get_filename_component(hlv_wine_run ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run ABSOLUTE)
# The emulator runs the test programs only, which always print before they
# end: one that ends without a word did not get to run (see wine-run).
set(CMAKE_CROSSCOMPILING_EMULATOR ${hlv_wine_run} --prefix=${CMAKE_BINARY_DIR}/wine-prefix --again-if-silent)
