# The floor bench/idle.sh compares the idle program with: a window that only clears and presents.
add_executable(bare_present ${CMAKE_CURRENT_LIST_DIR}/bare_present.cpp)
target_link_libraries(bare_present PRIVATE velmora_gpu velmora_window)
