# The Windows build's run-time layout. Every program is built into bin/ beside the DLLs it loads
# (SDL2, oneTBB, Dawn's WebGPU library and mingw-w64's C++ run time), so each runs from where it is
# built, on Windows and under Wine alike. Programs run through tests/support/wine_run.sh; the
# tests list their cases when ctest runs (tests/CMakeLists.txt), so a build needs no Wine.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/wine_run.sh --report)

set(velmora_dlls)
foreach(dll SDL2.dll libtbb12.dll webgpu_wrapper.dll)
  if(NOT EXISTS ${VELMORA_WIN_PREFIX}/bin/${dll})
    message(FATAL_ERROR "${dll} is not in ${VELMORA_WIN_PREFIX}/bin: run scripts/setup.sh")
  endif()
  list(APPEND velmora_dlls ${VELMORA_WIN_PREFIX}/bin/${dll})
endforeach()
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(path "${path}" REALPATH)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "The compiler has no ${dll}")
  endif()
  list(APPEND velmora_dlls ${path})
endforeach()
# Copied when the build is configured (again whenever one changes), so they are there before any
# program runs.
foreach(dll ${velmora_dlls})
  get_filename_component(name ${dll} NAME)
  configure_file(${dll} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name} COPYONLY)
endforeach()
