#pragma once
// Windows only: UTF-8 text as the system's paths, and the system's error messages, which come
// from FormatMessageW, as UTF-8 (the conversions themselves are etw/wide_text.hpp's).

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "etw/wide_text.hpp"

namespace velmora::win {

// A path given as UTF-8 text.
inline std::filesystem::path utf8_path(std::string_view utf8) {
  return std::filesystem::path(etw::widen(utf8));
}

// The system's message for a GetLastError() code, in English where the system has it, as one
// line of UTF-8; "error <code>" when there is no message.
inline std::string error_text(DWORD code) {
  constexpr DWORD kFlags =
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(kFlags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0)
    length =
        FormatMessageW(kFlags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message(buffer ? buffer : L"", length);
  if (buffer) LocalFree(buffer);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  if (message.empty()) return "error " + std::to_string(code);
  return etw::narrow(message);
}

}  // namespace velmora::win
