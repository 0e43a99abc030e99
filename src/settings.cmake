# The settings record and the reader and writer of "config.toml".
find_package(tomlplusplus 3 CONFIG REQUIRED)

add_library(velmora_settings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_toml.cpp
)
if(WIN32)
  target_sources(velmora_settings PRIVATE ${CMAKE_CURRENT_LIST_DIR}/config_file_win.cpp)
else()
  target_sources(velmora_settings PRIVATE ${CMAKE_CURRENT_LIST_DIR}/config_file_posix.cpp)
endif()
target_include_directories(velmora_settings PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velmora_settings PUBLIC etw PRIVATE tomlplusplus::tomlplusplus)

option(VELMORA_FUZZ "Build the libFuzzer target fuzz_read_config (needs clang++)" OFF)
if(VELMORA_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/../fuzz/fuzz.cmake)
endif()
