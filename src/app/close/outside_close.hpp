#pragma once
// A close from outside the window becomes the window's own close request, so the program ends
// as when its window is closed: the shutdown runs, a running recording writes its result file,
// "syslog.txt" is written and the process exits with status 0. On Windows these are the
// console's close, Ctrl+C, Ctrl+Break, log-off and system shutdown; elsewhere SIGINT, SIGTERM
// and SIGHUP.
//
// POSIX: the signals are held back in every thread and taken by one watcher thread through a
// signalfd, so no work runs in a signal handler. Windows: a console control handler, and a
// hidden window for the session's end (log-off and shutdown), which a program with windows
// gets as window messages; the system ends the process as soon as either returns from a
// close, log-off or shutdown, so there they wait until the process ends of itself.
//
// While nothing watches (during start-up, or after it failed) a close from outside takes its
// default effect and ends the process at once.

#include <functional>

namespace velmora {

// POSIX: holds SIGINT, SIGTERM and SIGHUP back from the calling thread and every thread it
// starts later, and starts the thread that takes them; call it first in main, before any
// thread exists. Nothing on Windows.
void hold_close_signals();

// While it lives, the first close from outside calls `request_close`, from another thread;
// later ones are dropped (the program is closing). Before it is made and once it is gone, a
// close from outside ends the process.
class OutsideCloseWatch {
 public:
  explicit OutsideCloseWatch(std::function<void()> request_close);
  ~OutsideCloseWatch();
  OutsideCloseWatch(const OutsideCloseWatch&) = delete;
  OutsideCloseWatch& operator=(const OutsideCloseWatch&) = delete;
};

}  // namespace velmora
