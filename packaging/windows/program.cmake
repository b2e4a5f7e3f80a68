# The Windows program: a GUI-subsystem executable with its resources (icon
# "HLV" at every size, version information, the toolkit's manifest), and
# emulated/HLVMidiBreathCtrl.exe, the same program with the hidapi stand-in
# linked in place of hidapi's Windows backend so that it reaches the Linux
# breath-emulator over loopback TCP (wine has no Unix sockets).
find_program(HLV_MAGICK NAMES convert REQUIRED)
set(hlv_ico ${CMAKE_BINARY_DIR}/generated/HLV.ico)
set(hlv_ico_pictures "")
foreach(size 16 24 32 48 64 128 256)
  list(APPEND hlv_ico_pictures ${CMAKE_SOURCE_DIR}/packaging/icons/hicolor/${size}x${size}/apps/hlvmidibreathctrl.png)
endforeach()
add_custom_command(OUTPUT ${hlv_ico}
  COMMAND ${HLV_MAGICK} ${hlv_ico_pictures} ${hlv_ico}
  DEPENDS ${hlv_ico_pictures}
  COMMENT "Making the program icon HLV.ico" VERBATIM)
add_custom_target(hlv_windows_icon DEPENDS ${hlv_ico})

set(HLV_ICO_FILE ${hlv_ico})
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/HLVMidiBreathCtrl.rc.in
               ${CMAKE_BINARY_DIR}/generated/HLVMidiBreathCtrl.rc @ONLY)
set(hlv_rc ${CMAKE_BINARY_DIR}/generated/HLVMidiBreathCtrl.rc)
set_source_files_properties(${hlv_rc} PROPERTIES OBJECT_DEPENDS ${hlv_ico})

# The program's resources, also for the GUI tests, whose windows load the icon.
function(hlv_windows_resources target)
  target_sources(${target} PRIVATE ${hlv_rc})
  add_dependencies(${target} hlv_windows_icon)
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
