# The graph layers' work on the UI thread per new value and per tick, on the software driver.
if(TARGET velmora_scene AND TARGET velmora_settings)
  add_executable(bench_layers ${CMAKE_CURRENT_LIST_DIR}/bench_layers.cpp)
  target_link_libraries(bench_layers PRIVATE velmora_scene velmora_settings benchmark::benchmark)
endif()
