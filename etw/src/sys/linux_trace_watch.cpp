// A consumer's watch on its session's folder. Files there are replaced by renaming, and the
// folder itself is renamed when the session stops, so the kernel reports every change as a
// rename; a full queue of reports says so too, and then everything counts as changed.

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "linux_trace_consumer.hpp"

namespace etw::sys::linux_impl {

using namespace linux_trace;

SessionWatch::SessionWatch(const std::string& dir)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  constexpr uint32_t kMask = IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;
  if (fd_ && ::inotify_add_watch(fd_.get(), dir.c_str(), kMask) < 0) fd_ = Fd();
}

SessionWatch::Changes SessionWatch::take() {
  if (!fd_) return {.providers = true, .session = false};
  Changes changes;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
    if (n <= 0) return changes;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      if (event.mask & IN_Q_OVERFLOW) {
        changes = {.providers = true, .session = true};
      } else if (event.mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED)) {
        changes.session = true;
      } else if (std::string_view(name, ::strnlen(name, event.len)) == kProvidersFile) {
        changes.providers = true;
      }
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

}  // namespace etw::sys::linux_impl
