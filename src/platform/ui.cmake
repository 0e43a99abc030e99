# The GUI toolkit bridge (velmora_ui): widgets, events, program state and the renderer, on Dear
# ImGui (Debian's static library), with the user-interface font and the shader embedded.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
include(${PROJECT_SOURCE_DIR}/cmake/embed.cmake)

set(VELMORA_UI_FONT /usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf CACHE FILEPATH
    "The user-interface font embedded in the program")
set(VELMORA_UI_FONT_LICENSE /usr/share/doc/fonts-ipaexfont-mincho/copyright CACHE FILEPATH
    "The font's licence, shipped beside the program")

add_library(velmora_ui STATIC
  ui_clipboard.cpp
  ui_context.cpp
  ui_cursor.cpp
  ui_driver.cpp
  ui_event.cpp
  ui_font.cpp
  ui_frame_impl.cpp
  ui_layout.cpp
  ui_renderer.cpp
  ui_style.cpp
  ui_types.cpp
)
velmora_embed(velmora_ui ${VELMORA_UI_FONT} velmora_embedded_font)
velmora_embed(velmora_ui ${CMAKE_CURRENT_SOURCE_DIR}/ui_shader.wgsl velmora_ui_shader)
target_include_directories(velmora_ui PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_ui PUBLIC velmora_gpu velmora_window PRIVATE PkgConfig::IMGUI fmt::fmt)

# The font's licence goes beside the program (its build folder, src/).
set(VELMORA_UI_LICENSE_COPY ${PROJECT_BINARY_DIR}/src/LICENSE-IPAexMincho.txt)
add_custom_command(
  OUTPUT ${VELMORA_UI_LICENSE_COPY}
  COMMAND ${CMAKE_COMMAND} -E copy ${VELMORA_UI_FONT_LICENSE} ${VELMORA_UI_LICENSE_COPY}
  DEPENDS ${VELMORA_UI_FONT_LICENSE}
  VERBATIM)
add_custom_target(velmora_ui_font_license DEPENDS ${VELMORA_UI_LICENSE_COPY})
add_dependencies(velmora_ui velmora_ui_font_license)
