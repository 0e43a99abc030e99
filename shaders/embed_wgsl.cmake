# Turns one WGSL file into a header with the text as a string_view constant.
# Called as: cmake -DINPUT=<file.wgsl> -DOUTPUT=<file.hpp> -DNAME=<constant> -P embed_wgsl.cmake
file(READ ${INPUT} text)
string(FIND "${text}" ")wgsl\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter")
endif()
file(WRITE ${OUTPUT}.tmp
  "#pragma once\n#include <string_view>\nnamespace velmora::shaders {\n"
  "inline constexpr std::string_view ${NAME} = R\"wgsl(${text})wgsl\";\n}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
