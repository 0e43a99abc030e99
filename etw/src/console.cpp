#include "etw/console.hpp"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <string>

#include "etw/wide_text.hpp"
#endif

namespace etw {

namespace {

void write_bytes(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

#ifdef _WIN32

// The console behind the stream, or null when the stream goes to a file or a pipe.
HANDLE console_of(std::FILE* stream) {
  const int fd = _fileno(stream);
  if (fd < 0) return nullptr;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

#endif

}  // namespace

void write_console(std::FILE* stream, std::string_view text) {
#ifdef _WIN32
  if (HANDLE console = console_of(stream)) {
    std::fflush(stream);  // what the C runtime still holds goes first
    const std::wstring wide = widen(text);
    const wchar_t* rest = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    DWORD written = 0;
    while (left > 0 && WriteConsoleW(console, rest, left, &written, nullptr) && written > 0) {
      rest += written;
      left -= written;
    }
    return;
  }
#endif
  write_bytes(stream, text);
}

}  // namespace etw
