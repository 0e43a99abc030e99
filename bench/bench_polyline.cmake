# Tessellation of the polyline layer's line, on the worker's state and through its thread.
if(TARGET velmora_scene_core)
  add_executable(bench_polyline ${CMAKE_CURRENT_LIST_DIR}/bench_polyline.cpp)
  target_link_libraries(bench_polyline PRIVATE velmora_scene_core benchmark::benchmark)
endif()
