// Whole files on Windows, through the wide file interface: read once the handle is known to be
// a file on disk; replaced by a temporary file beside the target that is moved over it in one
// step (MoveFileExW).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "etw/wide_text.hpp"
#include "platform/win/wide_text.hpp"
#include "runtime/size_limit.hpp"
#include "runtime/whole_file.hpp"

namespace velmora::os {
namespace {

using Error = std::string;

Error os_error(DWORD code) {
  return win::error_text(code);
}

// The system refuses to open a folder as a file with "Access denied", which names neither the
// file nor what it is; this says what it is, in the words of the POSIX systems.
constexpr const char* kIsAFolder = "Is a directory";

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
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

// Why an open handle that is not a file on disk (a console or another device, a pipe) is
// neither read nor replaced; nothing for a file on disk.
std::optional<Error> not_on_disk(HANDLE file) {
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
      return std::nullopt;
    case FILE_TYPE_CHAR:
      return "Is a character device, not a regular file";
    case FILE_TYPE_PIPE:
      return "Is a pipe, not a regular file";
    default:
      return "Is not a regular file";
  }
}

long write_some(void* file, std::string_view bytes) {
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return -1;
  return static_cast<long>(written);
}

// Writes all of `text` and flushes it to disk, so that after a crash the target's name never
// holds a file whose bytes did not reach the disk; the error code of the call that failed.
std::optional<DWORD> write_all(HANDLE file, std::string_view text, const FileWriteCalls& calls) {
  while (!text.empty()) {
    const long n = calls.write_some(file, text);
    if (n < 0) return GetLastError();
    if (n == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(static_cast<size_t>(n));
  }
  if (!calls.flush(file)) return GetLastError();
  return std::nullopt;
}

struct TempFile {
  std::wstring path;
  HANDLE handle = INVALID_HANDLE_VALUE;
};

// A new file beside the target, made with CREATE_NEW so it is never someone else's.
etw::Result<TempFile, DWORD> create_temp_file(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path path = target;
    path.replace_filename(L"." + target.filename().wstring() + L"." +
                          std::to_wstring(GetCurrentProcessId()) + L"." +
                          std::to_wstring(counter++) + L".tmp");
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return TempFile{path.wstring(), handle};
    if (GetLastError() != ERROR_FILE_EXISTS) return etw::err(GetLastError());
  }
  return etw::err(static_cast<DWORD>(ERROR_FILE_EXISTS));
}

// Fails with the reason when the existing file at `target` must not be replaced: a folder, a
// read-only file, or a name that leads to a device or a pipe.
std::optional<Error> replace_refused(const std::wstring& target, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Error{kIsAFolder};
  if (attributes & FILE_ATTRIBUTE_READONLY) return os_error(ERROR_ACCESS_DENIED);
  FileHandle file(CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return std::nullopt;  // the move says what it thinks of it
  return not_on_disk(file.raw);
}

}  // namespace

bool flush_to_disk(void* file) {
  return FlushFileBuffers(file) != 0;
}

FileWriteCalls system_file_write_calls() {
  return {.write_some = write_some};
}

etw::Result<std::string, std::string> read_regular_file(const std::string& path, size_t max_bytes,
                                                        const FileReadCalls& calls) {
  const std::filesystem::path wide = win::utf8_path(path);
  calls.before_open(path);
  FileHandle file(CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    const DWORD code = GetLastError();
    if (is_folder(wide)) return etw::err(Error{kIsAFolder});
    return etw::err(os_error(code));
  }
  if (auto refusal = not_on_disk(file.raw)) return etw::err(*refusal);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.raw, &size)) return etw::err(os_error(GetLastError()));
  if (static_cast<uint64_t>(size.QuadPart) > max_bytes)
    return etw::err(larger_than(static_cast<uint64_t>(size.QuadPart), max_bytes));
  std::string text;
  char chunk[4096];
  // One byte past the limit tells a file that grew meanwhile.
  for (size_t room = max_bytes + 1; room > 0;) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(sizeof chunk, room));
    if (!ReadFile(file.raw, chunk, want, &n, nullptr)) return etw::err(os_error(GetLastError()));
    if (n == 0) break;
    text.append(chunk, n);
    room -= n;
  }
  if (text.size() > max_bytes) return etw::err(larger_than(std::nullopt, max_bytes));
  return text;
}

etw::Result<void, std::string> replace_file(const std::string& given,
                                            const std::function<std::string()>& contents,
                                            const FileWriteCalls& calls) {
  const std::filesystem::path target = win::utf8_path(given);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND)
    return etw::err(os_error(GetLastError()));
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (auto refusal = replace_refused(target.wstring(), attributes)) return etw::err(*refusal);
  }

  auto temp = create_temp_file(target);
  if (!temp) return etw::err(os_error(temp.error()));
  FileHandle file(temp.value().handle);
  std::optional<DWORD> failure = write_all(file.raw, contents(), calls);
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
