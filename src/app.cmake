# The application shell. velmora_app_core holds the pieces that need neither the window nor the
# toolkit; velmora_app adds the ones built on the control panel; velmora is the program.
add_library(velmora_app_core STATIC
  app/clock.cpp
  app/console.cpp
  app/close/syslog_file.cpp
  app/loop/provider_switch.cpp
  app/startup/capture_start.cpp
  app/threads/precise_sleep.cpp
  app/threads/query_ft.cpp
  app/threads/timer.cpp
)
target_include_directories(velmora_app_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velmora_app_core PUBLIC etw velmora_runtime Threads::Threads)
if(WIN32)
  target_sources(velmora_app_core PRIVATE
    app/close/outside_close_win.cpp app/startup/own_console_win.cpp
    app/startup/session_guid_win.cpp app/threads/precise_sleep_win.cpp)
  target_link_libraries(velmora_app_core PRIVATE winmm rpcrt4)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
  target_sources(velmora_app_core PRIVATE
    app/close/outside_close_posix.cpp
    app/startup/own_console_posix.cpp app/startup/session_guid_posix.cpp
    app/threads/precise_sleep_posix.cpp)
  target_link_libraries(velmora_app_core PRIVATE PkgConfig::UUID)
endif()

if(NOT TARGET velmora_controls)
  return()
endif()

find_package(spdlog REQUIRED)

add_library(velmora_app STATIC
  app/close/shutdown.cpp
  app/loop/event_loop.cpp
  app/loop/frame_colors.cpp
  app/loop/held_frame.cpp
  app/loop/tick_work.cpp
  app/threads/send_back.cpp
)
target_link_libraries(velmora_app PUBLIC velmora_app_core velmora_controls velmora_scene velmora_ui
                      velmora_window velmora_gpu)

add_executable(velmora main.cpp)
target_link_libraries(velmora PRIVATE velmora_app velmora_settings spdlog::spdlog)

# The Windows program carries its application manifest (execution level, DPI awareness, long
# paths, the systems it was made for).
function(velmora_embed_manifest target)
  if(WIN32)
    set(win ${PROJECT_SOURCE_DIR}/src/win)
    target_sources(${target} PRIVATE ${win}/velmora.rc)
    set_source_files_properties(${win}/velmora.rc PROPERTIES OBJECT_DEPENDS ${win}/velmora.manifest)
    target_include_directories(${target} PRIVATE ${win})
  endif()
endfunction()
velmora_embed_manifest(velmora)
