// "config.toml" on Windows: read through the wide file interface; replaced by a temporary file
// beside it that is moved over it in one step (MoveFileExW), so a failed save leaves the old file
// whole.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include "etw/wide_text.hpp"
#include "platform/win/wide_text.hpp"
#include "settings/config_file_os.hpp"

namespace velmora::os {
namespace {

ConfigError os_error(DWORD code) {
  return {win::error_text(code)};
}

// Closes the handle when it goes out of scope.
struct FileHandle {
  HANDLE raw = INVALID_HANDLE_VALUE;
  explicit FileHandle(HANDLE h) : raw(h) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (raw != INVALID_HANDLE_VALUE) CloseHandle(raw);
  }
  bool ok() const { return raw != INVALID_HANDLE_VALUE; }
  // Closes now; false when the close failed.
  bool close() {
    const bool closed = CloseHandle(raw) != 0;
    raw = INVALID_HANDLE_VALUE;
    return closed;
  }
};

std::wstring config_path() {
  return etw::widen(kConfigFile);
}

// Writes all of `text` and flushes it to disk; the error code of the call that failed.
std::optional<DWORD> write_all(HANDLE file, std::string_view text) {
  while (!text.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, text.data(), chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(written);
  }
  if (!FlushFileBuffers(file)) return GetLastError();
  return std::nullopt;
}

struct TempFile {
  std::wstring path;
  HANDLE handle = INVALID_HANDLE_VALUE;
};

// A new file beside the target, made with CREATE_NEW so it is never someone else's.
etw::Result<TempFile, DWORD> create_temp_file(const std::wstring& target) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring path = L"." + target + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                        std::to_wstring(counter++) + L".tmp";
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return TempFile{std::move(path), handle};
    if (GetLastError() != ERROR_FILE_EXISTS) return etw::err(GetLastError());
  }
  return etw::err(static_cast<DWORD>(ERROR_FILE_EXISTS));
}

}  // namespace

ConfigResult<std::string> read_config_file() {
  FileHandle file(CreateFileW(config_path().c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return etw::err(os_error(GetLastError()));
  std::string text;
  char chunk[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.raw, chunk, sizeof chunk, &n, nullptr))
      return etw::err(os_error(GetLastError()));
    if (n == 0) break;
    text.append(chunk, n);
  }
  return text;
}

etw::Result<void, ConfigError> replace_config_file(std::string_view text) {
  const std::wstring target = config_path();
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND)
    return etw::err(os_error(GetLastError()));
  // A read-only file is meant to stay as it is.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return etw::err(os_error(ERROR_ACCESS_DENIED));

  auto temp = create_temp_file(target);
  if (!temp) return etw::err(os_error(temp.error()));
  FileHandle file(temp.value().handle);
  std::optional<DWORD> failure = write_all(file.raw, text);
  if (!file.close() && !failure) failure = GetLastError();
  if (!failure && !MoveFileExW(temp.value().path.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    failure = GetLastError();
  if (failure) {
    DeleteFileW(temp.value().path.c_str());
    return etw::err(os_error(*failure));
  }
  return {};
}

}  // namespace velmora::os
