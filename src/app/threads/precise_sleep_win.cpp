#include <windows.h>
// windows.h first: timeapi.h builds on it.
#include <timeapi.h>

#include "app/threads/precise_sleep_os.hpp"

namespace velmora::os {

// With the timer at 1 ms, Sleep(n) ends up to about a millisecond after n ms.
std::chrono::microseconds coarse_sleep_margin() {
  return std::chrono::microseconds(1500);
}

void coarse_sleep(std::chrono::microseconds duration) {
  Sleep(static_cast<DWORD>(duration.count() / 1000));
}

// The resolution is the whole system's: it is raised for as long as the caller needs it.
void raise_timer_resolution() {
  timeBeginPeriod(1);
}

void restore_timer_resolution() {
  timeEndPeriod(1);
}

}  // namespace velmora::os
