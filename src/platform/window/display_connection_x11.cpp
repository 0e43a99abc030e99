// The window's connection to the X display: waiting for its events, and going on once it is lost.
//
// Xlib ends the process when the connection breaks (the server ended, the user logged out): its
// I/O-error handler and the display's exit handler both exit by default. Here both return, so
// that the program can still save the user's work; the loss is noted, every later call on the
// dead connection returns at once, and the next wait reports it.
//
// SDL's own wait is not used: while it waits, an event pushed from another thread wakes it
// through a second connection of SDL's, whose exit handler cannot be reached from here, so its
// loss would still end the process. This wait polls the window's connection and an eventfd that
// every push writes to.
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/window/window_system.hpp"

namespace velmora::platform::window_system {
namespace {

struct Connection {
  std::mutex mutex;
  Display* display = nullptr;  // the window's, once watched
  std::optional<std::string> lost;
};

Connection& connection() {
  static Connection c;
  return c;
}

int on_io_error(Display* display) {
  Connection& c = connection();
  std::lock_guard lock(c.mutex);
  if (!c.lost) c.lost = DisplayString(display);
  return 0;
}

void keep_running(Display*, void*) {}

int wake_fd() {
  static const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

Display* watched_display() {
  Connection& c = connection();
  std::lock_guard lock(c.mutex);
  return c.display;
}

// Milliseconds left until `deadline`, rounded up; -1 without one.
int left_ms(std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<int64_t>(left.count(), 0));
}

}  // namespace

void watch_connection(const NativeWindow& window) {
  Connection& c = connection();
  std::lock_guard lock(c.mutex);
  XSetIOErrorHandler(on_io_error);
  c.display = static_cast<Display*>(window.display);
  if (c.display == nullptr) return;
  XSetIOErrorExitHandler(c.display, keep_running, nullptr);
  // SDL follows the root window's properties for a colour profile the program has no use for.
  // A root property that changes as the server shuts down (it deletes them) has SDL ask the
  // dead connection for the property's name and compare the name it did not get, which crashes.
  XSelectInput(c.display, DefaultRootWindow(c.display), NoEventMask);
  XFlush(c.display);
}

std::optional<std::string> lost_display() {
  Connection& c = connection();
  std::lock_guard lock(c.mutex);
  return c.lost;
}

bool wait_event(SDL_Event& event, int timeout_ms) {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (timeout_ms >= 0)
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  Display* display = watched_display();
  for (;;) {
    if (SDL_PollEvent(&event) == 1) return true;
    if (lost_display()) return false;
    const int wait = left_ms(deadline);
    if (wait == 0) return false;
    // poll skips a negative descriptor. Without the connection or the eventfd, what it would
    // have woken for is seen at the next look, 10 ms later at most.
    const int display_fd = display != nullptr ? ConnectionNumber(display) : -1;
    pollfd fds[] = {{display_fd, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
    const bool looks = display_fd < 0 || wake_fd() < 0;
    const int poll_ms = looks && (wait < 0 || wait > 10) ? 10 : wait;
    if (::poll(fds, 2, poll_ms) > 0 && (fds[1].revents & POLLIN) != 0) {
      uint64_t count = 0;
      (void)::read(wake_fd(), &count, sizeof count);
    }
  }
}

void wake_wait() {
  const uint64_t one = 1;
  if (wake_fd() >= 0) (void)::write(wake_fd(), &one, sizeof one);
}

}  // namespace velmora::platform::window_system
