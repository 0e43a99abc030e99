# The application shell: the testable pieces as a library, and the program itself.
find_package(PkgConfig REQUIRED)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)

add_library(velmora_app STATIC
  app/clock.cpp
  app/console.cpp
  app/join_handle.cpp
  app/precise_sleep.cpp
  app/query_ft.cpp
  app/session_guid.cpp
  app/syslog_file.cpp
  app/timer.cpp
)
target_include_directories(velmora_app PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velmora_app PUBLIC etw Threads::Threads PRIVATE PkgConfig::UUID)
