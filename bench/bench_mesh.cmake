add_executable(bench_mesh ${CMAKE_CURRENT_LIST_DIR}/bench_mesh.cpp)
target_link_libraries(bench_mesh PRIVATE velmora_scene_core benchmark::benchmark)
