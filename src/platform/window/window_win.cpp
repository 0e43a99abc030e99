// The window shell's system part on Windows: SDL's own Windows driver, sizes in physical pixels
// (the process is per-monitor DPI aware), the window's HWND, and per-pixel transparency through a
// layered window (its frames are put in by platform/window/present_layered_win).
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

}  // namespace

bool prepare_video(bool transparent) {
  // Without it the system scales the window's pixels up on a high-DPI monitor, blurring them,
  // and the client area is no longer 240 x 120 physical pixels.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  return transparent;  // a layered window: the system has it everywhere
}

Uint32 creation_flags(bool layered) {
  // A layered window shows only the pixels it is given, its frame included, so it has none;
  // hidden until it is layered, so that its taskbar button does not come and go.
  return layered ? SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS : SDL_WINDOW_SHOWN;
}

std::string video_failure() {
  return SDL_GetError();
}

etw::Result<bool, std::string> check_window(SDL_Window* window, bool layered, bool resizable) {
  SDL_SysWMinfo info;
  if (!windows_info(window, info)) return etw::err(std::string("the window has no HWND"));
  if (!layered) return false;
  HWND hwnd = info.info.win.window;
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

}  // namespace velmora::platform::window_system
