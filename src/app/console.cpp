#include "app/console.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

#include <csignal>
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
#else
  // A write to a pipe or socket whose reader has gone (standard output into a closed pipe, the
  // display's connection once its server ended) fails instead of ending the process; a console
  // line that fails is dropped.
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

void print_line(std::string_view text) {
  write_line(stdout, text);
}
void print_error_line(std::string_view text) {
  write_line(stderr, text);
}

}  // namespace velmora
