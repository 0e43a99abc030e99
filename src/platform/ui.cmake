# The GUI toolkit bridge (velmora_ui): widgets, events, program state and the renderer.
add_library(velmora_ui INTERFACE)
target_include_directories(velmora_ui INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_ui INTERFACE velmora_gpu velmora_window)
