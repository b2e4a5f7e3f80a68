# Two interface targets from wx-config: the window-free part of the toolkit
# (strings, streams, IPC) and the full GUI. The logic library links only the
# first, so its tests run without a display.
find_program(WX_CONFIG_EXECUTABLE NAMES wx-config wx-config-3.2 REQUIRED)

function(hlv_wx_target name libs)
  execute_process(COMMAND ${WX_CONFIG_EXECUTABLE} --cxxflags ${libs}
                  OUTPUT_VARIABLE cflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG_EXECUTABLE} --libs ${libs}
                  OUTPUT_VARIABLE lflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  separate_arguments(lflags UNIX_COMMAND "${lflags}")
  add_library(${name} INTERFACE)
  foreach(flag IN LISTS cflags)
    if(flag MATCHES "^-I(.*)")
      target_include_directories(${name} SYSTEM INTERFACE "${CMAKE_MATCH_1}")
    elseif(flag MATCHES "^-D(.*)")
      target_compile_definitions(${name} INTERFACE "${CMAKE_MATCH_1}")
    else()
      target_compile_options(${name} INTERFACE "$<$<COMPILE_LANGUAGE:C,CXX>:${flag}>")
    endif()
  endforeach()
  target_link_libraries(${name} INTERFACE ${lflags})
endfunction()

hlv_wx_target(wx_base "base,net")
hlv_wx_target(wx_gui "core,base,net")
