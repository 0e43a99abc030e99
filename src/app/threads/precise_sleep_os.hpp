#pragma once
// The system's part of the precise sleep (one implementation per system: precise_sleep_posix.cpp,
// precise_sleep_win.cpp).

#include <chrono>

namespace velmora::os {

// How much earlier than asked the coarse sleep is told to wake, to cover its own lateness.
std::chrono::microseconds coarse_sleep_margin();
void coarse_sleep(std::chrono::microseconds duration);
void raise_timer_resolution();
void restore_timer_resolution();

}  // namespace velmora::os
