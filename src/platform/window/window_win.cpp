// The window shell's system part on Windows: SDL's own Windows driver, sizes in physical pixels
// (the process is per-monitor DPI aware), the window's HWND, and per-pixel transparency through a
// layered window (its frames are put in by platform/window/present_layered_win). The layered
// window has a sizing frame whose area SDL gives to the client, so nothing of it shows, and the
// system resizes it by the edges that edge_hit names; moved to a monitor of another DPI it keeps
// its size in logical pixels.
#include <windows.h>
// windows.h first: SDL_syswm.h declares the Windows handles with its types.
#include <SDL2/SDL_syswm.h>

#include "platform/window/edge_hit.hpp"
#include "platform/window/window_system.hpp"

namespace velmora::platform::window_system {
namespace {

bool windows_info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WINDOWS;
}

constexpr const wchar_t* kSdlProc = L"velmora.sdl_proc";

// In front of SDL's window procedure. SDL keeps a window's size in pixels across a DPI change;
// here the system's suggestion, its size scaled by the ratio of the two DPIs, is taken instead.
LRESULT CALLBACK keep_logical_size(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto sdl_proc = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kSdlProc));
  switch (message) {
    case WM_GETDPISCALEDSIZE:
      return FALSE;  // the system's linear scaling
    case WM_DPICHANGED: {
      const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sdl_proc));
      RemovePropW(hwnd, kSdlProc);
      break;
    default:
      break;
  }
  return CallWindowProcW(sdl_proc, hwnd, message, wparam, lparam);
}

void put_in_front_of_sdl(HWND hwnd) {
  SetPropW(hwnd, kSdlProc, reinterpret_cast<HANDLE>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)));
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&keep_logical_size));
}

}  // namespace

bool prepare_video(bool transparent) {
  // Without it the system scales the window's pixels up on a high-DPI monitor, blurring them,
  // and the client area is no longer 240 x 120 physical pixels.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  // A resizable window without a frame gets a sizing frame (WS_THICKFRAME), all of it client
  // area: without it the system does not resize the window by its edges at all.
  SDL_SetHint("SDL_BORDERLESS_RESIZABLE_STYLE", "1");
  return transparent;  // a layered window: the system has it everywhere
}

Uint32 creation_flags(bool layered) {
  // A layered window shows only the pixels it is given, its frame included, so it has none.
  return layered ? SDL_WINDOW_BORDERLESS : 0;
}

std::string video_failure() {
  return SDL_GetError();
}

etw::Result<bool, std::string> check_window(SDL_Window* window, bool layered, bool resizable) {
  SDL_SysWMinfo info;
  if (!windows_info(window, info)) return etw::err(std::string("the window has no HWND"));
  HWND hwnd = info.info.win.window;
  put_in_front_of_sdl(hwnd);
  if (!layered) return false;
  // The sizing frame comes with a maximize box, which would let a double click on the top edge
  // fill the screen.
  SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) & ~WS_MAXIMIZEBOX);
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
  // Its edges move and resize it in place of the frame. (SDL drops its resizable flag for a
  // window without a frame, so the options' choice travels along.)
  static bool kResizable = true, kFixed = false;
  SDL_SetWindowHitTest(
      window,
      [](SDL_Window* w, const SDL_Point* at, void* resizes) {
        int width = 0, height = 0;
        SDL_GetWindowSize(w, &width, &height);
        return edge_hit(at->x, at->y, width, height, *static_cast<const bool*>(resizes));
      },
      resizable ? &kResizable : &kFixed);
  return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

NativeWindow native_handles(SDL_Window* window, bool argb_visual) {
  SDL_SysWMinfo info;
  if (!windows_info(window, info)) return {};
  return {info.info.win.hinstance, info.info.win.window, argb_visual};
}

double scale_factor(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!windows_info(window, info)) return 1.0;
  // Looked up at run time: systems before Windows 10 (1607) have no GetDpiForWindow.
  using GetDpi = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi == nullptr) return 1.0;
  const UINT dpi = get_dpi(info.info.win.window);
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

void watch_connection(const NativeWindow&) {}

std::optional<std::string> lost_display() {
  return std::nullopt;
}

// SDL's own wait: a push from another thread wakes it by itself.
bool wait_event(SDL_Event& event, int timeout_ms) {
  return (timeout_ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout_ms)) == 1;
}

void wake_wait() {}

}  // namespace velmora::platform::window_system
