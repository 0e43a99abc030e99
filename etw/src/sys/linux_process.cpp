// Process queries over /proc, answering as the Windows calls do: a handle per opened process,
// the image path in backslash form, exit code 259 while running, Windows error codes.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>

#include "etw/error.hpp"
#include "linux.hpp"

namespace etw::sys::linux_impl {

namespace {

thread_local uint32_t last_error = 0;

struct Process {
  uint32_t pid;
  int pidfd;  // -1 where the kernel has no pidfd_open
};

uint32_t windows_code(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return status::kAccessDenied;
    case ENOENT:
    case ESRCH:
    case EINVAL:
      return status::kInvalidParameter;
    default:
      return status::kInvalidParameter;
  }
}

bool process_exists(const Process& p) {
  if (p.pidfd >= 0) return syscall(SYS_pidfd_send_signal, p.pidfd, 0, nullptr, 0) == 0;
  return ::kill(static_cast<pid_t>(p.pid), 0) == 0 || errno == EPERM;
}

// The whole stat record: the name field may hold any byte, a line feed or ")" included. Read
// with read(2), whose failure (ESRCH once the process has been reaped) is an answer, not an
// exception.
std::optional<std::string> read_stat(uint32_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string record;
  char chunk[512];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      if (n < 0) return std::nullopt;
      return record;
    }
    record.append(chunk, static_cast<size_t>(n));
  }
}

// 'Z' (zombie) or 'X' (dead) in /proc/<pid>/stat means the process has ended. The state follows
// the name, which ends at the record's last ")".
bool has_ended(const Process& p) {
  if (!process_exists(p)) return true;
  std::optional<std::string> record = read_stat(p.pid);
  if (!record) return true;
  auto close_paren = record->rfind(')');
  if (close_paren == std::string::npos || close_paren + 2 >= record->size()) return true;
  char state = (*record)[close_paren + 2];
  return state == 'Z' || state == 'X';
}

}  // namespace

void set_last_error(uint32_t code) {
  last_error = code;
}
uint32_t get_last_error() {
  return last_error;
}

ProcessHandle open_process(uint32_t access, int, uint32_t pid) {
  if (pid == 0 || access == 0) {
    last_error = status::kInvalidParameter;
    return nullptr;
  }
  std::string dir = "/proc/" + std::to_string(pid);
  if (::access(dir.c_str(), F_OK) != 0) {
    last_error = status::kInvalidParameter;
    return nullptr;
  }
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (pidfd < 0 && errno == ESRCH) {
    last_error = status::kInvalidParameter;
    return nullptr;
  }
  return new Process{pid, pidfd};
}

uint32_t get_process_image_file_name(ProcessHandle handle, char* buffer, uint32_t size) {
  if (handle == nullptr || buffer == nullptr || size == 0) {
    last_error = status::kInvalidParameter;
    return 0;
  }
  const auto& p = *static_cast<Process*>(handle);
  std::string link = "/proc/" + std::to_string(p.pid) + "/exe";
  std::string path(4096, '\0');
  ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
  if (n < 0) {
    last_error = windows_code(errno);
    return 0;
  }
  path.resize(static_cast<size_t>(n));
  if (path.size() + 1 > size) {
    last_error = status::kBadLength;
    return 0;
  }
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<uint32_t>(path.size());
}

int get_exit_code_process(ProcessHandle handle, uint32_t* exit_code) {
  if (handle == nullptr || exit_code == nullptr) {
    last_error = status::kInvalidParameter;
    return 0;
  }
  // An ended process that is not our child has no exit status we can read: report 0.
  *exit_code = has_ended(*static_cast<Process*>(handle)) ? 0 : kStillActive;
  return 1;
}

int close_handle(ProcessHandle handle) {
  if (handle == nullptr) {
    last_error = status::kInvalidHandle;
    return 0;
  }
  auto* p = static_cast<Process*>(handle);
  if (p->pidfd >= 0) ::close(p->pidfd);
  delete p;
  return 1;
}

}  // namespace etw::sys::linux_impl
