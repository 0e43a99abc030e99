// Minimises or restores a top-level window found by its title, as the system does when the user
// minimises it from the taskbar; for tests.
//   show_window TITLE minimize|restore
// Exits 1 when no such window exists, 2 on bad arguments.
#include <windows.h>

#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string title = argv[1];
  const std::wstring wide(title.begin(), title.end());  // ASCII titles only
  HWND window = FindWindowW(nullptr, wide.c_str());
  if (window == nullptr) return 1;
  if (std::strcmp(argv[2], "minimize") == 0) {
    ShowWindow(window, SW_MINIMIZE);
  } else if (std::strcmp(argv[2], "restore") == 0) {
    ShowWindow(window, SW_RESTORE);
  } else {
    return 2;
  }
  return 0;
}
