#include <windows.h>

#include <atomic>

#include "app/close/outside_close.hpp"
#include "app/close/outside_close_relay.hpp"

namespace velmora {

namespace {

// The system ends the process as soon as the close's handler returns from a console close,
// or once every window has returned from the session's end. Until then the process ends with
// the program's own exit once the close has run (or by the system's time limit).
[[noreturn]] void hold_until_exit() {
  for (;;)
    Sleep(INFINITE);
}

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
      hold_until_exit();
    default:
      return FALSE;
  }
}

// A console program that has loaded user32 gets no log-off or shutdown console events; the
// session's end reaches it only as the messages to its top-level windows. The program's own
// window belongs to the event loop's thread, which has to be free to run the close, so the
// messages are taken by a hidden window on a thread of its own.
constexpr const wchar_t* kSessionWindowClass = L"velmora.session_end";

// Set while the session window's thread is in (or about to enter) the wait for the exit.
std::atomic<bool> g_holding_session_end{false};

LRESULT CALLBACK on_session_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam == FALSE) return 0;  // another program cancelled the end
      g_holding_session_end = true;
      if (outside_close::relay().close() != outside_close::Answer::NotWatched) hold_until_exit();
      g_holding_session_end = false;
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

DWORD WINAPI run_session_window(void* ready) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = on_session_message;
  window_class.hInstance = instance;
  window_class.lpszClassName = kSessionWindowClass;
  RegisterClassW(&window_class);
  // Top-level (a message-only window gets no session messages) and never shown.
  const HWND window = CreateWindowExW(0, kSessionWindowClass, L"Velmora session end", WS_OVERLAPPED,
                                      0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  SetEvent(static_cast<HANDLE>(ready));
  if (window == nullptr) return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    DispatchMessageW(&msg);
  DestroyWindow(window);
  return 0;
}

HANDLE g_session_thread = nullptr;
DWORD g_session_thread_id = 0;

void start_session_window() {
  const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_session_thread = CreateThread(nullptr, 0, run_session_window, ready, 0, &g_session_thread_id);
  // Its message queue exists once the window does, so the stop's quit message cannot be lost.
  if (g_session_thread != nullptr) WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
}

void stop_session_window() {
  if (g_session_thread == nullptr) return;
  PostThreadMessageW(g_session_thread_id, WM_QUIT, 0, 0);
  // A thread holding the session's end waits for the exit; the others end with the quit.
  if (!g_holding_session_end) WaitForSingleObject(g_session_thread, INFINITE);
  CloseHandle(g_session_thread);
  g_session_thread = nullptr;
}

}  // namespace

void hold_close_signals() {}

OutsideCloseWatch::OutsideCloseWatch(std::function<void()> request_close) {
  outside_close::relay().watch(std::move(request_close));
  SetConsoleCtrlHandler(on_console_event, TRUE);
  start_session_window();
}

OutsideCloseWatch::~OutsideCloseWatch() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  // After the stop no close is requested, so the thread cannot start holding from here on.
  outside_close::relay().stop();
  stop_session_window();
}

}  // namespace velmora
