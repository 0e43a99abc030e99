# The GPU layer's costs: device set-up, offscreen frames, read-back, staging-belt uploads and,
# with an X display (scripts/launch.sh --xvfb), a presented frame on each path.
add_executable(bench_gpu ${CMAKE_CURRENT_LIST_DIR}/bench_gpu.cpp)
target_link_libraries(bench_gpu PRIVATE velmora_gpu velmora_window benchmark::benchmark)
