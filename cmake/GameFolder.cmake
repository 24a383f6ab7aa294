# Lays out the runnable program folder build/game/: the executable beside data/, ui/ and
# mainmod/. Files are copied when they change; fonts come from Debian's DejaVu packages.
set(TALLOWFEN_GAME_DIR ${PROJECT_BINARY_DIR}/game)

function(tallowfen_copy_tree src_root dst_root out_var)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE ${src_root} ${src_root}/*)
  set(_outs)
  foreach(f ${_files})
    add_custom_command(OUTPUT ${dst_root}/${f}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src_root}/${f} ${dst_root}/${f}
      DEPENDS ${src_root}/${f} VERBATIM)
    list(APPEND _outs ${dst_root}/${f})
  endforeach()
  set(${out_var} ${_outs} PARENT_SCOPE)
endfunction()

set(_dejavu /usr/share/fonts/truetype/dejavu)
# PetitaMedium loads emboldened by a pixel, which closes a one-pixel gap under the dot of an
# "i" or "j": DejaVu Sans leaves no more at many sizes (14 to 16 pixels among them), so its
# "i" drew as an "l". DejaVu Sans ExtraLight (fonts-dejavu-extra) keeps the dots apart under
# the full emboldening from 13 pixels up, DejaVu Serif Bold from 28; below, the loader
# emboldens those slots across only (GuiFont::emboldeningAt).
set(_font_map "PetitaBold.ttf=DejaVuSans-Bold.ttf" "PetitaMedium.ttf=DejaVuSans-ExtraLight.ttf"
  "BOOTERZZ.ttf=DejaVuSerif-Bold.ttf")
set(_font_outs)
foreach(pair ${_font_map})
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 dst)
  list(GET pair 1 src)
  add_custom_command(OUTPUT ${TALLOWFEN_GAME_DIR}/ui/${dst}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_dejavu}/${src} ${TALLOWFEN_GAME_DIR}/ui/${dst}
    DEPENDS ${_dejavu}/${src} VERBATIM)
  list(APPEND _font_outs ${TALLOWFEN_GAME_DIR}/ui/${dst})
endforeach()

# The fonts' licence lies beside them: which game font is which DejaVu face, then Debian's
# copyright file of fonts-dejavu-core (the Bitstream Vera licence and the DejaVu changes;
# fonts-dejavu-extra's is the same file).
set(_font_names)
foreach(pair ${_font_map})
  string(REPLACE "=" " is " pair ${pair})
  string(APPEND _font_names "  ${pair}\n")
endforeach()
file(READ /usr/share/doc/fonts-dejavu-core/copyright _dejavu_copyright)
set(_licence "The fonts in this folder are DejaVu fonts (https://dejavu-fonts.github.io/) under\nthe game's own file names:\n${_font_names}\n${_dejavu_copyright}")
set(_licence_file ${PROJECT_BINARY_DIR}/DejaVu-LICENSE.txt)
set(_old_licence "")
if(EXISTS ${_licence_file})
  file(READ ${_licence_file} _old_licence)
endif()
if(NOT _old_licence STREQUAL _licence)
  file(WRITE ${_licence_file} "${_licence}")
endif()
add_custom_command(OUTPUT ${TALLOWFEN_GAME_DIR}/ui/DejaVu-LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_BINARY_DIR}/DejaVu-LICENSE.txt ${TALLOWFEN_GAME_DIR}/ui/DejaVu-LICENSE.txt
  DEPENDS ${PROJECT_BINARY_DIR}/DejaVu-LICENSE.txt VERBATIM)
list(APPEND _font_outs ${TALLOWFEN_GAME_DIR}/ui/DejaVu-LICENSE.txt)

tallowfen_copy_tree(${PROJECT_SOURCE_DIR}/data ${TALLOWFEN_GAME_DIR}/data _data_outs)
tallowfen_copy_tree(${PROJECT_SOURCE_DIR}/ui ${TALLOWFEN_GAME_DIR}/ui _ui_outs)
tallowfen_copy_tree(${PROJECT_SOURCE_DIR}/mainmod ${TALLOWFEN_GAME_DIR}/mainmod _mainmod_outs)
add_custom_target(game_folder ALL DEPENDS ${_font_outs} ${_data_outs} ${_ui_outs} ${_mainmod_outs})
