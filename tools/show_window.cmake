# Minimises and restores a window from the Windows side, for the Windows window tests.
if(WIN32)
  add_executable(show_window ${CMAKE_CURRENT_LIST_DIR}/show_window.cpp)
  target_link_options(show_window PRIVATE -static)
endif()
