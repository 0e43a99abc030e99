/*
 * Writes a snapshot of the system log to a file, truncating any old content, then syncs it to
 * disk.
 */
#include "app/syslog_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/console.hpp"

namespace velmora {

void write_syslog(const etw::SysLog& log, const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    print_error_line("cannot create " + path + ": " + std::strerror(errno));
    return;
  }
  const std::string text = etw::log_snapshot(*log);
  size_t done = 0;
  while (done < text.size()) {
    // A partial write continues where it stopped and an interrupted one is retried. Any other
    // error, or a zero write, leaves the file short.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
}

}  // namespace velmora
