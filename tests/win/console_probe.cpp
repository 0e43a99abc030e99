// Started by console_output_test: writes the program's console lines, to a console of its own or
// to the files it was given, and in the console case reads the console's buffer back into the
// file named by its argument (UTF-8).
//
//   console_probe.exe lines           writes the lines and ends
//   console_probe.exe console FILE    writes the lines, then copies the console's text to FILE
#include <windows.h>

#include <fstream>
#include <string>
#include <string_view>

#include "app/console.hpp"
#include "etw/wide_text.hpp"
#include "platform/win/wide_text.hpp"
#include "probe_lines.hpp"

namespace {

// The whole screen buffer, row by row, each row without its trailing blanks.
std::wstring console_text() {
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) return L"";
  std::wstring text;
  std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(out, row.data(), static_cast<DWORD>(row.size()), {0, y},
                                     &read))
      break;
    std::wstring line = row.substr(0, read);
    line.erase(line.find_last_not_of(L' ') + 1);
    text += line + L"\n";
  }
  CloseHandle(out);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  velmora::prepare_console();
  velmora::print_line(velmora::probe::kOutLine);
  velmora::print_error_line(velmora::probe::kErrLine);
  if (mode == "lines") return 0;
  if (mode != "console" || argc < 3) return 2;
  std::ofstream(velmora::win::utf8_path(argv[2]), std::ios::binary) << etw::narrow(console_text());
  return 0;
}
