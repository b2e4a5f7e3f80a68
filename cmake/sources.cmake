# Sorts a subsystem folder's sources into the two libraries by name:
# files ending in _ui.cpp (and those listed as GUI_EXTRA) need the windows,
# everything else goes into the window-free logic library.
function(hlv_add_folder_sources)
  cmake_parse_arguments(ARG "" "" "GUI_EXTRA;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME)
    if(name IN_LIST ARG_EXCLUDE)
      continue()
    endif()
    if(name MATCHES "_ui\\.cpp$" OR name IN_LIST ARG_GUI_EXTRA)
      target_sources(hlv_gui PRIVATE ${src})
    else()
      target_sources(hlv_logic PRIVATE ${src})
    endif()
  endforeach()
endfunction()
