# The Windows program: a GUI-subsystem executable with its resources (icon
# "HLV" at every size, the preset file icon, version information, the
# toolkit's manifest, the translations' catalogues), hlvctl's resources (icon
# and version; hlvctl.exe stays English, as a console's code page could not
# show the translations' letters), and
# emulated/HLVMidiBreathCtrl.exe, the same program with the hidapi stand-in
# linked in place of hidapi's Windows backend so that it reaches the Linux
# breath-emulator over loopback TCP (wine has no Unix sockets).
find_program(HLV_MAGICK NAMES convert REQUIRED)
# One icon file of every size from the rendered pictures (icons.cmake): the
# program's and the preset file type's.
set(hlv_ico ${CMAKE_BINARY_DIR}/generated/HLV.ico)
set(hlv_preset_ico ${CMAKE_BINARY_DIR}/generated/HLVPreset.ico)
add_custom_command(OUTPUT ${hlv_ico}
  COMMAND ${HLV_MAGICK} ${HLV_APP_ICON_PNGS} ${hlv_ico}
  DEPENDS ${HLV_APP_ICON_PNGS}
  COMMENT "Making the program icon HLV.ico" VERBATIM)
add_custom_command(OUTPUT ${hlv_preset_ico}
  COMMAND ${HLV_MAGICK} ${HLV_PRESET_ICON_PNGS} ${hlv_preset_ico}
  DEPENDS ${HLV_PRESET_ICON_PNGS}
  COMMENT "Making the preset file icon HLVPreset.ico" VERBATIM)
add_custom_target(hlv_windows_icon DEPENDS ${hlv_ico} ${hlv_preset_ico})
# The pictures are made once, by hlv_icons, not by both targets at a time.
add_dependencies(hlv_windows_icon hlv_icons)

# The version information, one copy per program, and each program's script.
function(hlv_configure_resources name description)
  set(HLV_RC_NAME ${name})
  set(HLV_RC_DESCRIPTION ${description})
  set(HLV_VERSION_RC ${CMAKE_BINARY_DIR}/generated/${name}-version.rc)
  set(HLV_ICO_FILE ${hlv_ico})
  set(HLV_PRESET_ICO_FILE ${hlv_preset_ico})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/version.rc.in ${HLV_VERSION_RC} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/${name}.rc.in ${CMAKE_BINARY_DIR}/generated/${name}.rc @ONLY)
endfunction()
hlv_configure_resources(HLVMidiBreathCtrl "Halvane MIDI Breath Controller")
hlv_configure_resources(hlvctl "Halvane MIDI Breath Controller command line")
set(HLV_ICO_FILE ${hlv_ico})
set(hlv_rc ${CMAKE_BINARY_DIR}/generated/HLVMidiBreathCtrl.rc)
set(HLV_CLI_RC ${CMAKE_BINARY_DIR}/generated/hlvctl.rc)

# A program's resources (the GUI tests' windows load the icon too). The
# script is compiled again when an icon or the version changes.
function(hlv_windows_resources target)
  set(rc ${hlv_rc})
  if(ARGC GREATER 1)
    set(rc ${ARGV1})
  endif()
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
    "${hlv_ico};${hlv_preset_ico};${CMAKE_BINARY_DIR}/generated/HLVMidiBreathCtrl-version.rc;${CMAKE_BINARY_DIR}/generated/hlvctl-version.rc;${HLV_TRANSLATIONS_RC};${HLV_MO_FILES}")
  add_dependencies(${target} hlv_windows_icon hlv_translations)
endfunction()

function(hlv_windows_program target)
  hlv_windows_resources(${target})
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()

hlv_windows_program(HLVMidiBreathCtrl)

# The stand-in's objects come before every library, so each hid_* call is
# resolved by them and hidapi's archive member is never linked in.
add_executable(HLVMidiBreathCtrl_emulated app/main.cpp emulator/hidapi_stand_in.cpp)
target_link_libraries(HLVMidiBreathCtrl_emulated PRIVATE hlv_gui breath_emulator_wire)
target_include_directories(HLVMidiBreathCtrl_emulated PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(HLVMidiBreathCtrl_emulated PROPERTIES
  OUTPUT_NAME HLVMidiBreathCtrl RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/emulated)
hlv_windows_program(HLVMidiBreathCtrl_emulated)
