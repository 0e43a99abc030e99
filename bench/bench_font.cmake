add_executable(bench_font ${CMAKE_CURRENT_LIST_DIR}/bench_font.cpp)
target_link_libraries(bench_font PRIVATE velmora_ui benchmark::benchmark)
