# Scene set-up and frame times; needs an X display (scripts/launch.sh --xvfb build/.../bench_scene).
if(TARGET velmora_scene AND TARGET velmora_settings)
  add_executable(bench_scene ${CMAKE_CURRENT_LIST_DIR}/bench_scene.cpp)
  target_include_directories(bench_scene PRIVATE ${PROJECT_SOURCE_DIR}/tools)
  target_link_libraries(bench_scene PRIVATE velmora_scene velmora_settings)
endif()
