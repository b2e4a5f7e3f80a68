# Debian's hardening flags (stack protector, _FORTIFY_SOURCE, format checks,
# RELRO and immediate binding), as dpkg-buildflags gives them to every
# package, so that the programs this build installs and packages are built as
# Debian builds its own. Left out of the cross build, which has no dpkg of
# its own, and of the sanitizer build of the fuzz targets, which brings its
# own instrumentation (-DHLV_DPKG_BUILDFLAGS=OFF leaves them out anywhere).
find_program(HLV_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
set(hlv_buildflags_default OFF)
if(HLV_DPKG_BUILDFLAGS_PROGRAM AND NOT CMAKE_CROSSCOMPILING AND NOT HLV_BUILD_FUZZ)
  set(hlv_buildflags_default ON)
endif()
option(HLV_DPKG_BUILDFLAGS "Build with the hardening flags of dpkg-buildflags" ${hlv_buildflags_default})

if(HLV_DPKG_BUILDFLAGS)
  if(NOT HLV_DPKG_BUILDFLAGS_PROGRAM)
    message(FATAL_ERROR "HLV_DPKG_BUILDFLAGS is ON but dpkg-buildflags is not installed (apt-get install dpkg-dev)")
  endif()
  function(hlv_dpkg_flags name out)
    # hardening=+all adds immediate binding (-z now) to the defaults.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${HLV_DPKG_BUILDFLAGS_PROGRAM} --get ${name}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    # The build type already chooses optimisation and debug information.
    string(REGEX REPLACE "(^| )-(O[0-9s]?|g)( |$)" " " flags " ${flags} ")
    string(STRIP "${flags}" flags)
    set(${out} "${flags}" PARENT_SCOPE)
  endfunction()
  hlv_dpkg_flags(CPPFLAGS hlv_cppflags)
  hlv_dpkg_flags(CFLAGS hlv_cflags)
  hlv_dpkg_flags(CXXFLAGS hlv_cxxflags)
  hlv_dpkg_flags(LDFLAGS hlv_ldflags)
  # _FORTIFY_SOURCE needs optimisation: a Debug build keeps the rest.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    string(REGEX REPLACE "-D_FORTIFY_SOURCE=[0-9]+" "" hlv_cppflags "${hlv_cppflags}")
  endif()
  string(APPEND CMAKE_C_FLAGS " ${hlv_cppflags} ${hlv_cflags}")
  string(APPEND CMAKE_CXX_FLAGS " ${hlv_cppflags} ${hlv_cxxflags}")
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${hlv_ldflags}")
  endforeach()
  message(STATUS "dpkg-buildflags: ${hlv_cppflags} ${hlv_cxxflags} ${hlv_ldflags}")
endif()
