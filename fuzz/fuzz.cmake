# libFuzzer target for the settings reader; needs clang++ (configure with
# -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON). Not run by ctest: run it by hand, e.g.
#   build-fuzz/src/settings/fuzz_read_config -max_total_time=60 fuzz/seeds
# toml++ is compiled into the target from its headers so that the parser is instrumented too.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VELMORA_FUZZ needs clang++ (CMAKE_CXX_COMPILER=clang++)")
endif()
add_executable(fuzz_read_config
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_read_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/settings/io_toml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/settings/config_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/settings/toml_nesting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/runtime/whole_file_posix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/settings/settings.cpp
)
target_include_directories(fuzz_read_config PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
target_compile_definitions(fuzz_read_config PRIVATE TOML_HEADER_ONLY=1)
target_compile_options(fuzz_read_config PRIVATE -fsanitize=fuzzer,address,undefined -g)
target_link_options(fuzz_read_config PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_read_config PRIVATE etw)
