# Presents through the Linux trace stand-in: Linux only.
if(NOT WIN32)
  add_executable(present_emitter ${CMAKE_CURRENT_LIST_DIR}/present_emitter.cpp)
  target_link_libraries(present_emitter PRIVATE etw)
endif()
