# The pictures of the program icon and of the preset file type, rendered
# from their SVG drawings at build time (rsvg-convert, Debian's
# librsvg2-bin), for the icon theme, the window icon and the Windows icon.
#   HLV_ICON_SIZES                the sizes, in pixels
#   HLV_APP_ICON_PNGS             the program icon, one picture per size
#   HLV_PRESET_ICON_PNGS          the preset file icon, one picture per size
#   HLV_APP_ICON_SVG, HLV_PRESET_ICON_SVG   the drawings
# Each picture lies in <build>/icons/hicolor/NxN/{apps,mimetypes}/, as the
# icon theme lays them out. The target hlv_icons makes them.
find_program(HLV_RSVG_CONVERT rsvg-convert REQUIRED)

set(HLV_ICON_SIZES 16 24 32 48 64 128 256)
set(HLV_ICON_NAME hlvmidibreathctrl)
# The preset file type, named once; the icon of a MIME type is the type's
# name with "-" for "/".
set(HLV_PRESET_MIME_TYPE application/x-halvane-preset)
string(REPLACE "/" "-" HLV_PRESET_ICON_NAME ${HLV_PRESET_MIME_TYPE})
set(HLV_APP_ICON_SVG ${CMAKE_SOURCE_DIR}/packaging/icons/${HLV_ICON_NAME}.svg)
set(HLV_PRESET_ICON_SVG ${CMAKE_SOURCE_DIR}/packaging/icons/${HLV_PRESET_ICON_NAME}.svg)
set(HLV_ICON_THEME_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)

set(HLV_APP_ICON_PNGS "")
set(HLV_PRESET_ICON_PNGS "")
foreach(size IN LISTS HLV_ICON_SIZES)
  foreach(kind app preset)
    if(kind STREQUAL app)
      set(svg ${HLV_APP_ICON_SVG})
      set(png ${HLV_ICON_THEME_DIR}/${size}x${size}/apps/${HLV_ICON_NAME}.png)
      list(APPEND HLV_APP_ICON_PNGS ${png})
    else()
      set(svg ${HLV_PRESET_ICON_SVG})
      set(png ${HLV_ICON_THEME_DIR}/${size}x${size}/mimetypes/${HLV_PRESET_ICON_NAME}.png)
      list(APPEND HLV_PRESET_ICON_PNGS ${png})
    endif()
    get_filename_component(folder ${png} DIRECTORY)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${HLV_RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${png} ${svg}
      DEPENDS ${svg}
      COMMENT "Rendering ${size}x${size} ${kind} icon" VERBATIM)
  endforeach()
endforeach()
add_custom_target(hlv_icons ALL DEPENDS ${HLV_APP_ICON_PNGS} ${HLV_PRESET_ICON_PNGS})
