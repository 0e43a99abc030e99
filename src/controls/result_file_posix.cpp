// Result files on POSIX systems: open(2) with O_EXCL, fsync(2), and the no-replace rename.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "controls/result_file_os.hpp"

namespace velmora {

namespace {

// Turns an errno value into a RecordingError that holds the generic category's message for that
// code.
RecordingError os_error(int code) {
  return {std::generic_category().message(code)};
}

}  // namespace

// Writes every byte, retrying after EINTR. A write that takes no byte sets no errno, so it gets
// its own reason. Then it fsyncs and always closes `fd`, keeping only the first failure.
// `incomplete` is set only if some byte reached the file. For example, 10 bytes with 4 taken and
// then an error gives incomplete = true.
std::optional<RecordingError> write_and_close(int fd, std::string_view bytes,
                                              WriteSome write_some) {
  std::optional<RecordingError> failure;
  bool took_a_byte = false;
  while (!failure && !bytes.empty()) {
    long n = write_some(fd, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = os_error(errno);
    } else if (n == 0) {
      failure = RecordingError{"write accepted no byte"};
    } else {
      took_a_byte = true;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  if (!failure && ::fsync(fd) != 0) failure = os_error(errno);
  if (::close(fd) != 0 && !failure) failure = os_error(errno);
  if (failure) failure->incomplete = took_a_byte;
  return failure;
}

namespace os {

// Anything already at the path counts as done. Accepting EEXIST from mkdir covers a folder made
// between the stat and the mkdir. Only the last path level is created.
std::optional<RecordingError> ensure_folder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) return std::nullopt;
  if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return std::nullopt;
  return os_error(errno);
}

etw::Result<Placed, RecordingError> write_new_keeping(const std::filesystem::path& path,
                                                      std::string_view bytes,
                                                      const ResultFileCalls& calls) {
  // O_EXCL makes the open fail with EEXIST rather than reuse a file, so an existing result is
  // never overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) return Placed::Taken;
  if (fd < 0) return etw::err(os_error(errno));
  if (auto failure = write_and_close(fd, bytes, calls.write_some)) {
    // A partly written file is kept and named in the error. A file that took no byte is removed.
    if (failure->incomplete) {
      failure->path = path;
    } else {
      ::unlink(path.c_str());
    }
    return etw::err(*failure);
  }
  return Placed::Done;
}

unsigned long process_id() {
  return ::getpid();
}

// File systems without the no-replace rename get a hard link instead.
etw::Result<Placed, RecordingError> move_without_replacing(const std::filesystem::path& from,
                                                           const std::filesystem::path& to) {
  int code = 0;
  // RENAME_NOREPLACE fails with EEXIST instead of replacing `to`.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return Placed::Done;
  }
  code = errno;
  // EINVAL or ENOSYS means the flag is not supported. link also fails with EEXIST on an existing
  // `to`, so the fallback keeps the no-replace rule.
  if (code == EINVAL || code == ENOSYS) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return Placed::Done;
    }
    code = errno;
  }
  if (code == EEXIST) return Placed::Taken;
  return etw::err(os_error(code));
}

// The unlink result is ignored.
void remove_file(const std::filesystem::path& path) {
  ::unlink(path.c_str());
}

}  // namespace os
}  // namespace velmora
