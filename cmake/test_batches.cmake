# Builds each test program from batches of its sources (a unity build of our own): a batch file
# includes up to VELMORA_TEST_BATCH_SIZE of them, so the headers they share are parsed once a
# batch. CMake's own unity build names the sources by their full paths, so that a batch compiled
# in one clone is never the same as in another and a compiler cache finds nothing across clones;
# these batches name them from the source folder, which the programs add as a quoted include
# folder. A source marked SKIP_UNITY_BUILD_INCLUSION is compiled on its own.
set(VELMORA_TEST_BATCH_SIZE 8)

function(velmora_batch_target target dir)
  get_target_property(sources ${target} SOURCES)
  set(batched)
  set(alone)
  foreach(source ${sources})
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
    get_source_file_property(skip "${path}" DIRECTORY "${dir}" SKIP_UNITY_BUILD_INCLUSION)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_tree)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE in_build)
    if(path MATCHES "\\.cpp$" AND NOT skip AND in_tree AND NOT in_build)
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
      list(APPEND batched "${relative}")
    else()
      list(APPEND alone "${path}")
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()

  set(batches)
  math(EXPR last "${count} - 1")
  foreach(first RANGE 0 ${last} ${VELMORA_TEST_BATCH_SIZE})
    list(SUBLIST batched ${first} ${VELMORA_TEST_BATCH_SIZE} part)
    list(TRANSFORM part REPLACE "(.+)" "#include \"\\1\"\n")
    list(JOIN part "" includes)
    list(LENGTH batches number)
    set(batch "${CMAKE_BINARY_DIR}/test_batches/${target}_${number}.cpp")
    file(CONFIGURE OUTPUT "${batch}" CONTENT "// Made by cmake/test_batches.cmake.\n${includes}")
    list(APPEND batches "${batch}")
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${alone} ${batches})
  target_compile_options(${target} PRIVATE -iquote "${PROJECT_SOURCE_DIR}"
    # In a batch, every file but the first is to the compiler a header, whose types may not use
    # another file's anonymous namespace.
    -Wno-subobject-linkage)
endfunction()

# Batches the programs of every folder below DIR.
function(velmora_batch_tests dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      velmora_batch_target(${target} "${dir}")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    velmora_batch_tests("${subdir}")
  endforeach()
endfunction()
