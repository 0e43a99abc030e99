// A real process for tests that need one under a file name of their choosing (copy or rename
// the program): prints its process id on a line of its own, then waits until a file named
// "stop" appears in its working directory and ends with the given exit code (3 by default).
// Gives up after five minutes, ending with 2, so that a test that goes away leaves no process.
//   idle_process [EXIT_CODE]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const int exit_code = argc > 1 ? std::atoi(argv[1]) : 3;
  std::printf("%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
  std::fflush(stdout);
  for (int waited_ms = 0; waited_ms < 300'000; waited_ms += 20) {
    if (GetFileAttributesW(L"stop") != INVALID_FILE_ATTRIBUTES) return exit_code;
    Sleep(20);
  }
  return 2;
}
