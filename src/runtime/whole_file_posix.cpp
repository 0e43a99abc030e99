// Whole files on POSIX systems: read with read(2) after a look at the file's kind; replaced
// through a temporary file and rename(2), following symbolic links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "runtime/size_limit.hpp"
#include "runtime/whole_file.hpp"

namespace velmora::os {
namespace {

using Error = std::string;

Error os_error(int code) {
  return std::generic_category().message(code);
}

// Why a file of this kind is neither read nor replaced; nothing for a regular file. A folder
// gets the system's own text, as opening one would give.
std::optional<Error> not_regular(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return std::nullopt;
  if (S_ISDIR(info.st_mode)) return os_error(EISDIR);
  if (S_ISFIFO(info.st_mode)) return "Is a FIFO, not a regular file";
  if (S_ISCHR(info.st_mode)) return "Is a character device, not a regular file";
  if (S_ISBLK(info.st_mode)) return "Is a block device, not a regular file";
  if (S_ISSOCK(info.st_mode)) return "Is a socket, not a regular file";
  return "Is not a regular file";
}

// Why the open file `fd` is not to be used: not a regular file, which the name may have come to
// be since it was looked at; or the system's text. Nothing for a regular file.
std::optional<Error> not_regular(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return os_error(errno);
  return not_regular(info);
}

// Opens `path` without waiting (a FIFO's open waits for its other end), makes sure it is a
// regular file and takes the descriptor back to blocking use. A FIFO without a reader refuses
// a write-only open that does not wait; the error then names what the file is.
etw::Result<int, Error> open_regular(const char* path, int flags) {
  int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    struct stat info {};
    if (code == ENXIO && ::stat(path, &info) == 0) {
      if (auto refusal = not_regular(info)) return etw::err(*refusal);
    }
    return etw::err(os_error(code));
  }
  std::optional<Error> failure = not_regular(fd);
  if (!failure && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    failure = os_error(errno);
  if (failure) {
    ::close(fd);
    return etw::err(*failure);
  }
  return fd;
}

long write_some(int fd, std::string_view bytes) {
  return ::write(fd, bytes.data(), bytes.size());
}

// Writes all of `text`, retrying short writes; or why not. A write that takes no byte sets no
// error number, so it has a reason of its own.
std::optional<Error> write_all(int fd, std::string_view text, const FileWriteCalls& calls) {
  while (!text.empty()) {
    long n = calls.write_some(fd, text);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error(errno);
    if (n == 0) return Error{"write accepted no byte"};
    text.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

struct TempFile {
  int fd = -1;
  std::filesystem::path path;
};

// The file a replacement goes to: `path`, or where its symbolic links lead, so that the link
// stays a link. A relative link target is taken from the link's own folder.
etw::Result<std::filesystem::path, Error> replace_target(const std::filesystem::path& given) {
  std::filesystem::path path = given;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return path;
      return etw::err(os_error(errno));
    }
    if (!S_ISLNK(info.st_mode)) return path;
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) return etw::err(ec.message());
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return etw::err(os_error(ELOOP));
}

// A new file beside `target`, made with O_EXCL so it is never someone else's; or the error
// number.
etw::Result<TempFile, int> create_temp_file(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path path = target;
    path.replace_filename("." + target.filename().string() + "." + std::to_string(::getpid()) +
                          "." + std::to_string(counter++) + ".tmp");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return TempFile{fd, std::move(path)};
    if (errno != EEXIST) return etw::err(errno);
  }
  return etw::err(EEXIST);
}

// Fails with the reason when an existing file must not be replaced. The mode bits are checked
// as well as the caller's access, because a privileged caller passes the access check for any
// file while a file without write bits is meant to be read-only.
std::optional<int> replace_refused(const std::filesystem::path& path, const struct stat& target) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  if ((target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  return std::nullopt;
}

// Fills the temporary file and flushes it to disk, so that after a crash the target's name
// never holds a file whose bytes did not reach the disk; it takes the old file's mode.
std::optional<Error> fill_temp_file(const TempFile& temp,
                                    const std::function<std::string()>& contents,
                                    const struct stat* target, const FileWriteCalls& calls) {
  if (target != nullptr && ::fchmod(temp.fd, target->st_mode & 07777) != 0) return os_error(errno);
  if (auto failure = write_all(temp.fd, contents(), calls)) return failure;
  if (!calls.flush(temp.fd)) return os_error(errno);
  return std::nullopt;
}

// For a writable file in a folder that takes no new files: the text replaces the content
// where it is. A failed write can leave the file cut short, so this is the last resort.
etw::Result<void, Error> write_in_place(const std::filesystem::path& path,
                                        const std::function<std::string()>& contents,
                                        const FileWriteCalls& calls) {
  calls.before_open(path.string());
  auto fd = open_regular(path.c_str(), O_WRONLY);
  if (!fd) return etw::err(fd.error());
  std::optional<Error> failure;
  // Cut first: a shorter text would leave the old one's tail behind it.
  if (::ftruncate(fd.value(), 0) != 0) failure = os_error(errno);
  if (!failure) failure = write_all(fd.value(), contents(), calls);
  if (!failure && !calls.flush(fd.value())) failure = os_error(errno);
  if (::close(fd.value()) != 0 && !failure) failure = os_error(errno);
  if (failure) return etw::err(*failure);
  return {};
}

// Only a refusal to make the file makes writing in place worth it; on a full disk it would cut
// the old file short.
bool refused(int code) {
  return code == EACCES || code == EPERM;
}

}  // namespace

bool flush_to_disk(int fd) {
  return ::fsync(fd) == 0;
}

FileWriteCalls system_file_write_calls() {
  return {.write_some = write_some};
}

etw::Result<std::string, std::string> read_regular_file(const std::string& path, size_t max_bytes,
                                                        const FileReadCalls& calls) {
  // A look before the open keeps devices from being opened at all, and a file too large from
  // being read.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return etw::err(os_error(errno));
  if (auto refusal = not_regular(info)) return etw::err(*refusal);
  if (static_cast<uint64_t>(info.st_size) > max_bytes)
    return etw::err(larger_than(static_cast<uint64_t>(info.st_size), max_bytes));
  calls.before_open(path);
  auto fd = open_regular(path.c_str(), O_RDONLY);
  if (!fd) return etw::err(fd.error());
  std::string text;
  char chunk[4096];
  // One byte past the limit tells a file that grew meanwhile.
  for (size_t room = max_bytes + 1; room > 0;) {
    ssize_t n = ::read(fd.value(), chunk, std::min(sizeof chunk, room));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      ::close(fd.value());
      return etw::err(os_error(code));
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
    room -= static_cast<size_t>(n);
  }
  ::close(fd.value());
  if (text.size() > max_bytes) return etw::err(larger_than(std::nullopt, max_bytes));
  return text;
}

etw::Result<void, std::string> replace_file(const std::string& given,
                                            const std::function<std::string()>& contents,
                                            const FileWriteCalls& calls) {
  auto target = replace_target(given);
  if (!target) return etw::err(target.error());
  const std::filesystem::path& path = target.value();
  struct stat info {};
  bool exists = ::stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return etw::err(os_error(errno));
  if (exists) {
    if (auto refusal = not_regular(info)) return etw::err(*refusal);
  }

  auto temp = create_temp_file(path);
  if (!temp) {
    if (exists && refused(temp.error()) && !replace_refused(path, info)) {
      return write_in_place(path, contents, calls);
    }
    return etw::err(os_error(temp.error()));
  }
  std::optional<Error> failure =
      fill_temp_file(temp.value(), contents, exists ? &info : nullptr, calls);
  if (::close(temp.value().fd) != 0 && !failure) failure = os_error(errno);
  if (!failure && exists) {
    if (auto code = replace_refused(path, info)) failure = os_error(*code);
  }
  if (!failure && ::rename(temp.value().path.c_str(), path.c_str()) != 0) failure = os_error(errno);
  if (failure) {
    ::unlink(temp.value().path.c_str());
    return etw::err(*failure);
  }
  return {};
}

}  // namespace velmora::os
