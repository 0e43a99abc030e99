// "config.toml" on POSIX systems: read with read(2); replaced through a temporary file and
// rename(2), following symbolic links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "settings/config_file_os.hpp"

namespace velmora::os {
namespace {

ConfigError os_error(int code) {
  return {std::generic_category().message(code)};
}

ConfigResult<std::string> read_whole_file(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return etw::err(os_error(errno));
  std::string text;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      ::close(fd);
      return etw::err(os_error(code));
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

long write_some(int fd, std::string_view bytes) {
  return ::write(fd, bytes.data(), bytes.size());
}

// Writes all of `text`, retrying short writes; or why not. A write that takes no byte sets no
// error number, so it has a reason of its own.
std::optional<ConfigError> write_all(int fd, std::string_view text, const ConfigFileCalls& calls) {
  while (!text.empty()) {
    long n = calls.write_some(fd, text);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error(errno);
    if (n == 0) return ConfigError{"write accepted no byte"};
    text.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

struct TempFile {
  int fd = -1;
  std::filesystem::path path;
};

// The file a save goes to: "config.toml", or where its symbolic links lead, so that the link
// stays a link. A relative link target is taken from the link's own folder.
ConfigResult<std::filesystem::path> save_target() {
  std::filesystem::path path = kConfigFile;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return path;
      return etw::err(os_error(errno));
    }
    if (!S_ISLNK(info.st_mode)) return path;
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) return etw::err(ConfigError{ec.message()});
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

// Fills the temporary file and flushes it to disk; it takes the old file's mode.
std::optional<ConfigError> fill_temp_file(const TempFile& temp, std::string_view text,
                                          const struct stat* target, const ConfigFileCalls& calls) {
  if (target != nullptr && ::fchmod(temp.fd, target->st_mode & 07777) != 0) return os_error(errno);
  if (auto failure = write_all(temp.fd, text, calls)) return failure;
  if (::fsync(temp.fd) != 0) return os_error(errno);
  return std::nullopt;
}

// For a writable file in a folder that takes no new files: the text replaces the content
// where it is. A failed write can leave the file cut short, so this is the last resort.
etw::Result<void, ConfigError> write_in_place(const std::filesystem::path& path,
                                              std::string_view text, const ConfigFileCalls& calls) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return etw::err(os_error(errno));
  std::optional<ConfigError> failure = write_all(fd, text, calls);
  if (!failure && ::fsync(fd) != 0) failure = os_error(errno);
  if (::close(fd) != 0 && !failure) failure = os_error(errno);
  if (failure) return etw::err(*failure);
  return {};
}

// Only a refusal to make the file makes writing in place worth it; on a full disk it would cut
// the old file short.
bool refused(int code) {
  return code == EACCES || code == EPERM;
}

}  // namespace

ConfigResult<std::string> read_config_file() {
  return read_whole_file(kConfigFile);
}

ConfigFileCalls system_config_file_calls() {
  return {.write_some = write_some};
}

etw::Result<void, ConfigError> replace_config_file(std::string_view text,
                                                   const ConfigFileCalls& calls) {
  auto target = save_target();
  if (!target) return etw::err(target.error());
  const std::filesystem::path& path = target.value();
  struct stat info {};
  bool exists = ::stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return etw::err(os_error(errno));

  auto temp = create_temp_file(path);
  if (!temp) {
    if (exists && refused(temp.error()) && !replace_refused(path, info)) {
      return write_in_place(path, text, calls);
    }
    return etw::err(os_error(temp.error()));
  }
  std::optional<ConfigError> failure =
      fill_temp_file(temp.value(), text, exists ? &info : nullptr, calls);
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
