/*
 * Turns SIGINT, SIGTERM and SIGHUP into close requests. The signals are blocked, and a watcher
 * thread reads them from a signalfd and asks the relay to close. The destructor writes an eventfd
 * to end that thread. The mask is per thread and inherited by new threads, so it is set before the
 * others start.
 */
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/outside_close.hpp"
#include "app/outside_close_relay.hpp"

namespace velmora {

namespace {

sigset_t close_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::abort();
}

// The watcher: takes the held signals from a signalfd until `stop_fd` is written.
struct Watcher {
  int signal_fd = -1;
  int stop_fd = -1;
  std::thread thread;

  void run() const {
    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) continue;  // EINTR
      // The stop descriptor is checked before the signal, so a stop arriving with a signal ends
      // the thread without relaying it.
      if (fds[1].revents != 0) return;
      signalfd_siginfo info;
      // Each signal read becomes one close request, and the relay's answer is ignored.
      if (::read(signal_fd, &info, sizeof info) == sizeof info) {
        (void)outside_close::relay().close();
      }
    }
  }
};

Watcher g_watcher;

}  // namespace

void hold_close_signals() {
  const sigset_t set = close_signals();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) fail("pthread_sigmask");
}

OutsideCloseWatch::OutsideCloseWatch(std::function<void()> request_close) {
  outside_close::relay().watch(std::move(request_close));
  const sigset_t set = close_signals();
  g_watcher.signal_fd = ::signalfd(-1, &set, SFD_CLOEXEC);
  if (g_watcher.signal_fd < 0) fail("signalfd");
  g_watcher.stop_fd = ::eventfd(0, EFD_CLOEXEC);
  if (g_watcher.stop_fd < 0) fail("eventfd");
  g_watcher.thread = std::thread([] { g_watcher.run(); });
}

OutsideCloseWatch::~OutsideCloseWatch() {
  const uint64_t one = 1;
  if (::write(g_watcher.stop_fd, &one, sizeof one) != sizeof one) fail("eventfd write");
  g_watcher.thread.join();
  ::close(g_watcher.signal_fd);
  ::close(g_watcher.stop_fd);
  // Resetting to a default watcher leaves both descriptors at -1 and an empty thread for a later
  // watch.
  g_watcher = Watcher{};
  outside_close::relay().stop();
}

}  // namespace velmora
