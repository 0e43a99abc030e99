#include "app/console.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <string>

#include "etw/console.hpp"

namespace velmora {

namespace {
void write_line(std::FILE* stream, std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  etw::write_console(stream, line);
}
}  // namespace

void prepare_console() {
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);
#endif
}

void print_line(std::string_view text) {
  write_line(stdout, text);
}
void print_error_line(std::string_view text) {
  write_line(stderr, text);
}

}  // namespace velmora
