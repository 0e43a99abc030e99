#include <windows.h>

#include "app/outside_close.hpp"
#include "app/outside_close_relay.hpp"

namespace velmora {

namespace {

// Runs on a thread the system starts for each console event.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return outside_close::relay().close() != outside_close::Answer::NotWatched;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (outside_close::relay().close() == outside_close::Answer::NotWatched) return FALSE;
      // Returning would end the process now, in the middle of the shutdown. The process ends
      // with the program's own exit once the close has run (or by the system's time limit).
      for (;;)
        Sleep(INFINITE);
    default:
      return FALSE;
  }
}

}  // namespace

void hold_close_signals() {}

OutsideCloseWatch::OutsideCloseWatch(std::function<void()> request_close) {
  outside_close::relay().watch(std::move(request_close));
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

OutsideCloseWatch::~OutsideCloseWatch() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  outside_close::relay().stop();
}

}  // namespace velmora
