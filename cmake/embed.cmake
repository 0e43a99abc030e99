# Embeds a file in the program as a string literal.
#
# Included: defines velmora_embed(<target> <file> <symbol>), which generates
# <symbol>.cpp in the build tree, defining
#   extern const char <symbol>[];               // the bytes, NUL-terminated
#   extern const std::size_t <symbol>_size;     // the file's size
# and adds it to <target>. The file is regenerated when the input changes.
#
# Run as a script (cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P embed.cmake): writes the file.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  file(SIZE "${INPUT}" size)
  # 64 bytes a line, each byte as a \x escape.
  string(REPEAT "[0-9a-f]" 128 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REPLACE "\n" "\"\n\"" escaped "${escaped}")
  get_filename_component(name "${INPUT}" NAME)
  file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${name} by embed.cmake; do not edit.\n"
    "#include <cstddef>\n"
    "extern const char ${SYMBOL}[];\n"
    "extern const std::size_t ${SYMBOL}_size;\n"
    "alignas(16) const char ${SYMBOL}[] =\n\"${escaped}\";\n"
    "const std::size_t ${SYMBOL}_size = ${size};\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

set(VELMORA_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(velmora_embed target input symbol)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${VELMORA_EMBED_SCRIPT}
    DEPENDS ${input} ${VELMORA_EMBED_SCRIPT}
    COMMENT "Embedding ${input}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
