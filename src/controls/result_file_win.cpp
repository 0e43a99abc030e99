// Result files on Windows: CREATE_NEW, FlushFileBuffers, and MoveFileExW without
// MOVEFILE_REPLACE_EXISTING as the no-replace move. Paths go through the wide interface.
#include <windows.h>

#include <algorithm>

#include "controls/result_file_os.hpp"
#include "platform/win/wide_text.hpp"

namespace velmora::os {

namespace {

RecordingError os_error(DWORD code) {
  return {win::error_text(code)};
}

// Writes every byte, flushes them to disk and closes the file; the first failure, incomplete
// once the file took a byte.
std::optional<RecordingError> write_and_close(HANDLE file, std::string_view bytes) {
  std::optional<RecordingError> failure;
  bool took_a_byte = false;
  while (!failure && !bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
      failure = os_error(GetLastError());
    } else if (written == 0) {
      failure = RecordingError{"write accepted no byte"};
    } else {
      took_a_byte = true;
      bytes.remove_prefix(written);
    }
  }
  if (!failure && !FlushFileBuffers(file)) failure = os_error(GetLastError());
  if (!CloseHandle(file) && !failure) failure = os_error(GetLastError());
  if (failure) failure->incomplete = took_a_byte;
  return failure;
}

// Where a file stands in the place of the result's folder, the system finds no path to the result
// file; this says what is wrong, in the words of the POSIX systems.
bool in_a_file(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.parent_path().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::optional<RecordingError> ensure_folder(const std::filesystem::path& folder) {
  if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
    return std::nullopt;
  return os_error(GetLastError());
}

etw::Result<Placed, RecordingError> write_new_keeping(const std::filesystem::path& path,
                                                      std::string_view bytes,
                                                      const ResultFileCalls&) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS) return Placed::Taken;
    if (code == ERROR_PATH_NOT_FOUND && in_a_file(path))
      return etw::err(RecordingError{"Not a directory"});
    return etw::err(os_error(code));
  }
  if (auto failure = write_and_close(file, bytes)) {
    if (failure->incomplete) {
      failure->path = path;
    } else {
      DeleteFileW(path.c_str());
    }
    return etw::err(*failure);
  }
  return Placed::Done;
}

unsigned long process_id() {
  return GetCurrentProcessId();
}

etw::Result<Placed, RecordingError> move_without_replacing(const std::filesystem::path& from,
                                                           const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return Placed::Done;
  const DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return Placed::Taken;
  return etw::err(os_error(code));
}

void remove_file(const std::filesystem::path& path) {
  DeleteFileW(path.c_str());
}

}  // namespace velmora::os
