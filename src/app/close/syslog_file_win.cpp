/*
 * Writes one file with Win32 calls: the UTF-8 path is widened, the text is written in pieces, then
 * flushed and closed; others may read the file while it is open.
 */
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "app/close/syslog_file_os.hpp"
#include "etw/wide_text.hpp"
#include "platform/win/wide_text.hpp"

namespace velmora::os {

std::optional<std::string> write_file_once(const std::string& path,
                                           const std::function<std::string()>& contents) {
  HANDLE file = CreateFileW(etw::widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return win::error_text(GetLastError());
  const std::string whole = contents();
  std::string_view text = whole;
  while (!text.empty()) {
    // WriteFile takes a DWORD count, so text over 1 GiB goes in 1 GiB pieces; a short write
    // resumes at the byte where it stopped.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, text.data(), chunk, &written, nullptr) || written == 0) break;
    text.remove_prefix(written);
  }
  FlushFileBuffers(file);
  CloseHandle(file);
  return std::nullopt;
}

}  // namespace velmora::os
