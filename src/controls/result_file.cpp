#include "controls/result_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>

namespace velmora {

namespace {

RecordingError os_error(int code) {
  return {std::generic_category().message(code)};
}

// The folder "logs", made in the working directory when nothing of that name exists. One made
// by someone else in the meantime serves as well.
std::optional<int> ensure_folder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) return std::nullopt;
  if (::mkdir(kResultFolder, 0777) == 0 || errno == EEXIST) return std::nullopt;
  return errno;
}

struct TempFile {
  int fd = -1;
  std::filesystem::path path;
};

// A new file of that name, or -1 with errno set.
int create_new(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// A new hidden file in the folder, made exclusively so it is never someone else's.
etw::Result<TempFile, RecordingError> create_temp_file(const std::filesystem::path& folder,
                                                       int64_t unix_seconds) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path path =
        folder / ("." + result_file_name(unix_seconds) + "." + std::to_string(::getpid()) + "." +
                  std::to_string(counter++) + ".tmp");
    int fd = create_new(path);
    if (fd >= 0) return TempFile{fd, std::move(path)};
    if (errno != EEXIST) return etw::err(os_error(errno));
  }
  return etw::err(os_error(EEXIST));
}

// Gives the temporary file the name `to`, failing with EEXIST rather than replacing a file of
// that name. File systems without the no-replace rename get a hard link instead.
int move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// For a file system that can neither rename without replacing nor link: the first free name
// from `seconds` on, made exclusively and written anew. A name made but not filled is removed.
std::optional<std::filesystem::path> write_anew(const std::filesystem::path& folder,
                                                std::string_view bytes, int64_t seconds,
                                                const ResultFileCalls& calls) {
  for (;; ++seconds) {
    std::filesystem::path path = folder / result_file_name(seconds);
    int fd = calls.create_new(path);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return std::nullopt;
    if (!write_and_close(fd, bytes)) return path;
    ::unlink(path.c_str());
    return std::nullopt;
  }
}

}  // namespace

ResultFileCalls system_result_file_calls() {
  return {.move_without_replacing = move_without_replacing, .create_new = create_new};
}

std::string result_file_name(int64_t unix_seconds) {
  return "log" + std::to_string(unix_seconds) + ".csv";
}

std::optional<RecordingError> write_and_close(int fd, std::string_view bytes) {
  std::optional<RecordingError> failure;
  while (!failure && !bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = os_error(errno);
    } else if (n == 0) {
      failure = RecordingError{"write accepted no byte"};
    } else {
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  if (!failure && ::fsync(fd) != 0) failure = os_error(errno);
  if (::close(fd) != 0 && !failure) failure = os_error(errno);
  return failure;
}

etw::Result<std::filesystem::path, RecordingError> write_result_file(std::string_view bytes,
                                                                     int64_t unix_seconds,
                                                                     const ResultFileCalls& calls) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec) / kResultFolder;
  if (ec) return etw::err(RecordingError{ec.message()});
  if (auto code = ensure_folder(folder)) return etw::err(os_error(*code));

  auto temp = create_temp_file(folder, unix_seconds);
  if (!temp) return etw::err(temp.error());
  if (auto failure = write_and_close(temp.value().fd, bytes)) {
    ::unlink(temp.value().path.c_str());
    return etw::err(*failure);
  }
  const std::filesystem::path& finished = temp.value().path;
  for (int64_t seconds = unix_seconds;; ++seconds) {
    std::filesystem::path path = folder / result_file_name(seconds);
    int code = calls.move_without_replacing(finished, path);
    if (code == 0) return path;
    if (code == EEXIST) continue;
    // The values are complete: they are kept, under their own name or the temporary one.
    std::optional<std::filesystem::path> written = write_anew(folder, bytes, seconds, calls);
    if (!written) return finished;
    ::unlink(finished.c_str());
    return *written;
  }
}

}  // namespace velmora
