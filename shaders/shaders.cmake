# velmora_embed_shaders(<target> <name>...): for each shaders/<name>.wgsl a generated header
# "shaders/<name>.hpp" with the constant velmora::shaders::<name>, on the target's include path.
function(velmora_embed_shaders target)
  set(out_dir ${CMAKE_BINARY_DIR}/generated)
  foreach(name ${ARGN})
    set(input ${PROJECT_SOURCE_DIR}/shaders/${name}.wgsl)
    set(output ${out_dir}/shaders/${name}.hpp)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${name}
              -P ${PROJECT_SOURCE_DIR}/shaders/embed_wgsl.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/shaders/embed_wgsl.cmake
      COMMENT "Embedding shader ${name}.wgsl"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
