// The window shell's system part on Windows: SDL's own Windows driver, sizes in physical pixels
// (the process is per-monitor DPI aware) and the window's HWND.
#include <windows.h>
// windows.h first: SDL_syswm.h declares the Windows handles with its types.
#include <SDL2/SDL_syswm.h>

#include "platform/window/window_system.hpp"

namespace velmora::platform::window_system {
namespace {

bool windows_info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WINDOWS;
}

}  // namespace

bool prepare_video(bool) {
  // Without it the system scales the window's pixels up on a high-DPI monitor, blurring them,
  // and the client area is no longer 240 x 120 physical pixels.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  return false;  // per-pixel transparency needs a layered window, not a visual
}

std::string video_failure() {
  return SDL_GetError();
}

etw::Result<bool, std::string> check_window(SDL_Window* window, bool) {
  SDL_SysWMinfo info;
  if (!windows_info(window, info)) return etw::err(std::string("the window has no HWND"));
  return false;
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
