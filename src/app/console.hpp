#pragma once
// Console lines: each written whole and flushed, so lines from several threads never mix.

#include <string_view>

namespace velmora {

void print_line(std::string_view text);        // standard output
void print_error_line(std::string_view text);  // error stream

}  // namespace velmora
