/*
 * Prompts and blocks until a key goes down, but only when the console holds this process alone and
 * both the error stream and the input are console handles.
 */
#include <windows.h>

#include <cstdio>

#include "app/startup/own_console.hpp"

namespace velmora {

namespace {

bool console_is_ours_alone() {
  DWORD processes[2];
  // The call returns the number of attached processes, and exactly 1 means none shares the
  // console.
  return GetConsoleProcessList(processes, 2) == 1;
}

bool is_console(DWORD std_handle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(std_handle), &mode) != 0;
}

}  // namespace

void wait_for_key_on_own_console() {
  if (!console_is_ours_alone() || !is_console(STD_ERROR_HANDLE) || !is_console(STD_INPUT_HANDLE)) {
    return;
  }
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::fputs("Press any key to close this window.\n", stderr);
  std::fflush(stderr);
  FlushConsoleInputBuffer(input);  // a key pressed during start-up does not count
  INPUT_RECORD record;
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read)) {
    // Key releases and other records are skipped, and a failed read ends the wait.
    if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace velmora
