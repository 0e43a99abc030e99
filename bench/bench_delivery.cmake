# Delivery through the Linux trace stand-in: Linux only.
if(NOT WIN32)
  add_executable(bench_delivery ${CMAKE_CURRENT_LIST_DIR}/bench_delivery.cpp)
  target_link_libraries(bench_delivery PRIVATE etw)
endif()
