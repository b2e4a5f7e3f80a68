# The notices of the software compiled or linked into the programs, for the
# packages to carry beside the program's own licence. Each notice is the
# copyright file of the Debian package the code comes from, as the build
# machine has it (/usr/share/doc/PACKAGE/copyright): the packages' own
# account of every file's copyright and licence.
#
#   hlv_third_party_notices(OUTPUT SYSTEM "LABEL=PACKAGE" ...)
#
# writes OUTPUT when CMake configures, and again whenever one of the copyright
# files changes (a package upgrade). For SYSTEM "Windows" the lines end in
# CR LF. The copyright files of the source packages that the Windows build
# compiles (scripts/build-windows) are the same files.
function(hlv_third_party_notices output system)
  set(summary "")
  set(notices "")
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "=" split REVERSE)
    string(SUBSTRING "${entry}" 0 ${split} label)
    math(EXPR start "${split} + 1")
    string(SUBSTRING "${entry}" ${start} -1 package)
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${copyright})
      message(FATAL_ERROR "${copyright} is missing: the notice of ${label} comes from Debian's package "
                          "${package} (apt-get install ${package})")
    endif()
    file(READ ${copyright} text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${copyright})
    string(APPEND summary "  - ${label}\n    notice from Debian's package ${package}\n")
    string(REPEAT "=" 78 rule)
    string(APPEND notices "\n${rule}\n${label}\nfrom ${copyright} of Debian's package ${package}\n${rule}\n\n${text}")
  endforeach()
  set(text
       "Third-party software in HLVMidiBreathCtrl ${PROJECT_VERSION} for ${system}\n"
       "\n"
       "HLVMidiBreathCtrl itself is under the MIT licence, whose text comes with it.\n"
       "The programs also hold code of the software below, under the licences that\n"
       "follow, each as the copyright file of the Debian package it was taken from\n"
       "states them:\n"
       "\n"
       "${summary}${notices}")
  # Windows's own editors expect CR LF line ends.
  if(system STREQUAL "Windows")
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  file(WRITE ${output} "${text}")
endfunction()
