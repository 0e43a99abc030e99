# The graph scene in the program's window, for looking at it (and screenshots under Xvfb).
if(TARGET velmora_scene AND TARGET velmora_settings)
  add_executable(scene_demo ${CMAKE_CURRENT_LIST_DIR}/scene_demo.cpp)
  target_link_libraries(scene_demo PRIVATE velmora_scene velmora_settings)
endif()
