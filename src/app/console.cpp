#include "app/console.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <string>

namespace velmora {

namespace {
void write_line(std::FILE* stream, std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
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
