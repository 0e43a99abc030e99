#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/close/outside_close.hpp"
#include "app/close/outside_close_relay.hpp"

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

// The signal's default effect, which ends the process: it is let through in this thread alone.
[[noreturn]] void take_default_effect(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  std::raise(signal);
  std::abort();  // not reached: the signal ends the process
}

// The watcher: takes the held signals from a signalfd for the rest of the process's life.
void watch(int signal_fd) {
  pollfd fd{signal_fd, POLLIN, 0};
  for (;;) {
    if (::poll(&fd, 1, -1) < 0) continue;  // EINTR
    signalfd_siginfo info;
    if (::read(signal_fd, &info, sizeof info) != sizeof info) continue;
    if (outside_close::relay().close() == outside_close::Answer::NotWatched) {
      take_default_effect(static_cast<int>(info.ssi_signo));
    }
  }
}

}  // namespace

void hold_close_signals() {
  const sigset_t set = close_signals();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) fail("pthread_sigmask");
  const int signal_fd = ::signalfd(-1, &set, SFD_CLOEXEC);
  if (signal_fd < 0) fail("signalfd");
  std::thread(watch, signal_fd).detach();
}

OutsideCloseWatch::OutsideCloseWatch(std::function<void()> request_close) {
  outside_close::relay().watch(std::move(request_close));
}

OutsideCloseWatch::~OutsideCloseWatch() {
  outside_close::relay().stop();
}

}  // namespace velmora
