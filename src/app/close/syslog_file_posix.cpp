/*
 * Writes one file with POSIX calls: opened with mode 0644 before the text is made, written in a
 * loop that resumes after partial writes, then synced and closed.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/close/syslog_file_os.hpp"

namespace velmora::os {

std::optional<std::string> write_file_once(const std::string& path,
                                           const std::function<std::string()>& contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::string(std::strerror(errno));
  const std::string text = contents();
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write retries; any other failure or a zero count stops writing, without
    // reporting an error.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  return std::nullopt;
}

}  // namespace velmora::os
