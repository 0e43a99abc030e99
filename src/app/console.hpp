#pragma once
// Console lines: each written whole and flushed, so lines from several threads never mix.

#include <string_view>

namespace velmora {

// Makes the console show the program's UTF-8 lines as the text they are (on Windows the
// console's output code page becomes UTF-8), and a console that can no longer be written (a pipe
// whose reader has gone, a full disk) a place where lines are dropped: elsewhere a write to a
// closed pipe no longer ends the process.
void prepare_console();

void print_line(std::string_view text);        // standard output
void print_error_line(std::string_view text);  // error stream

}  // namespace velmora
