// Runs a program in a new console, as the desktop does, and acts on that console from outside
// once a go file exists:
//   console_launcher break|ctrl-c|close|key GO_FILE PROGRAM.exe
//   break   Ctrl+Break to every process of the console
//   ctrl-c  Ctrl+C to every process of the console
//   close   the console's window is asked to close
//   key     the console's text is printed, then a key press is put into its input (the
//           program must still run then)
// The program's standard output and error stream go to PROGRAM's folder's "console.out" and
// "console.err" except with "key", where the program writes to its console. Prints what it did
// and ends with the program's exit status; 90 when something failed, 91 when the program did
// not end within 60 s of the action.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HANDLE g_program = nullptr;  // ended with this launcher when something fails

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "console_launcher: %s failed (error %lu)\n", what, GetLastError());
  if (g_program != nullptr) TerminateProcess(g_program, 1);
  std::exit(90);
}

HANDLE inheritable_file(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail("CreateFileW");
  return file;
}

void wait_for(const wchar_t* go_file) {
  for (int i = 0; i < 120 * 20; ++i) {
    if (GetFileAttributesW(go_file) != INVALID_FILE_ATTRIBUTES) return;
    Sleep(50);
  }
  fail("waiting 120 s for the go file");
}

HANDLE console_file(const wchar_t* name) {
  HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail("opening the console");
  return file;
}

void print_console_text(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) fail("GetConsoleScreenBufferInfo");
  std::wstring line(info.dwSize.X, L' ');
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    DWORD read = 0;
    ReadConsoleOutputCharacterW(out, line.data(), info.dwSize.X, COORD{0, y}, &read);
    std::wstring text = line.substr(0, read);
    text.erase(text.find_last_not_of(L' ') + 1);
    std::printf("console: %ls\n", text.c_str());
  }
}

void press_key(HANDLE in) {
  INPUT_RECORD keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].EventType = KEY_EVENT;
    keys[i].Event.KeyEvent.bKeyDown = i == 0;
    keys[i].Event.KeyEvent.wRepeatCount = 1;
    keys[i].Event.KeyEvent.wVirtualKeyCode = VK_SPACE;
    keys[i].Event.KeyEvent.uChar.UnicodeChar = L' ';
  }
  DWORD written = 0;
  if (!WriteConsoleInputW(in, keys, 2, &written) || written != 2) fail("WriteConsoleInputW");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: console_launcher break|ctrl-c|close|key GO_FILE PROGRAM.exe\n");
    return 2;
  }
  const std::wstring action = argv[1];
  const wchar_t* go_file = argv[2];
  std::wstring command = L"\"" + std::wstring(argv[3]) + L"\"";

  // A new console, as the desktop makes one for a program it starts. The program shares it;
  // with "key" this launcher leaves it then, so the program holds it alone.
  FreeConsole();
  if (!AllocConsole()) fail("AllocConsole");
  const HANDLE console_in = console_file(L"CONIN$");
  const HANDLE console_out = console_file(L"CONOUT$");

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (action != L"key") {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = console_in;
    startup.hStdOutput = inheritable_file(L"console.out");
    startup.hStdError = inheritable_file(L"console.err");
  }
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, action != L"key", flags, nullptr,
                      nullptr, &startup, &process)) {
    fail("CreateProcessW");
  }
  g_program = process.hProcess;
  if (action == L"key") FreeConsole();
  // This launcher ignores Ctrl+C itself (set after the start: the program would inherit it).
  SetConsoleCtrlHandler(nullptr, TRUE);
  wait_for(go_file);

  if (action == L"break") {
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) fail("Ctrl+Break");
  } else if (action == L"ctrl-c") {
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) fail("Ctrl+C");
  } else if (action == L"close") {
    HWND console = GetConsoleWindow();
    if (console == nullptr) fail("GetConsoleWindow");
    FreeConsole();  // not closed with it
    if (!PostMessageW(console, WM_CLOSE, 0, 0)) fail("PostMessageW");
  } else if (action == L"key") {
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
      fail("the program's wait for a key (it had ended)");
    }
    print_console_text(console_out);
    press_key(console_in);
  } else {
    fail("the action's name");
  }
  std::printf("console_launcher: %ls sent\n", action.c_str());
  std::fflush(stdout);

  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "console_launcher: the program still runs 60 s after the %ls\n",
                 action.c_str());
    TerminateProcess(process.hProcess, 1);
    return 91;
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  std::printf("console_launcher: exit status %lu\n", status);
  return static_cast<int>(status);
}
