// Holds a Wine prefix's desktop up while the Windows tests run.
//
// Wine starts the desktop's process on demand, for the first program that uses the desktop, and
// that process inherits the program's standard streams; it ends only once no program has used
// the desktop for a while. Started by a test, it keeps that test's output pipe open long after
// the test has ended, and ctest waits for the pipe until the test's time limit. Started first,
// with its streams elsewhere, this program starts the desktop, writes the file it is given once
// the desktop is up, and waits until it is ended.
//   desktop_keeper READY_FILE
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  if (GetDesktopWindow() == nullptr) return 1;
  const HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  for (;;)
    Sleep(INFINITE);
}
