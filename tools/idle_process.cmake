# A process that only waits, for the Windows tests that name real processes: Windows only, and
# linked statically so that a copy of it runs anywhere without the build's DLLs.
if(WIN32)
  add_executable(idle_process ${CMAKE_CURRENT_LIST_DIR}/idle_process.cpp)
  target_link_options(idle_process PRIVATE -static)
endif()
