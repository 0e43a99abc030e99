// The window shell's system part on X11: the ARGB visual, the driver, the handles and the
// display's resources.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

#include "platform/window/window.hpp"
#include "platform/window/window_system.hpp"

namespace velmora::platform::window_system {
namespace {

// Hands SDL a 32-bit TrueColor visual (it cannot be changed once the window exists). False when
// the display has none.
bool choose_argb_visual() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XVisualInfo info{};
  const bool found = XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info) != 0;
  if (found) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(info.visualid));
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
  }
  XCloseDisplay(display);
  return found;
}

bool x11_info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool prepare_video(bool transparent) {
  const bool argb = transparent && choose_argb_visual();
  // Otherwise SDL asks compositors to unredirect the window, which ends its transparency.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // X11 only: SDL would otherwise fall back to another driver when the display cannot be opened,
  // and the failure would show up later, disguised, as a window without X11 underneath.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  return argb;
}

// SDL says only "x11 not available" when the display cannot be opened; then the display's name
// follows, as Xlib reads it from DISPLAY.
std::string video_failure() {
  std::string why = SDL_GetError();
  if (Display* display = XOpenDisplay(nullptr)) {
    XCloseDisplay(display);
    return why;
  }
  return why + ": cannot open display \"" + XDisplayName(nullptr) + "\"";
}

Uint32 creation_flags(bool) {
  return 0;
}

etw::Result<bool, std::string> check_window(SDL_Window* window, bool argb_chosen, bool) {
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return etw::err(std::string("the window is not an X11 window"));
  XWindowAttributes attributes{};
  XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
  return argb_chosen && attributes.depth == 32;
}

NativeWindow native_handles(SDL_Window* window, bool argb_visual) {
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return {};
  return {info.info.x11.display, static_cast<uint64_t>(info.info.x11.window), argb_visual};
}

double scale_factor(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return 1.0;
  Display* display = info.info.x11.display;
  Atom resource_manager = XInternAtom(display, "RESOURCE_MANAGER", True);
  if (resource_manager == None) return 1.0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  double scale = 1.0;
  if (XGetWindowProperty(display, DefaultRootWindow(display), resource_manager, 0, 1 << 20, False,
                         XA_STRING, &type, &format, &count, &remaining, &data) == Success &&
      data) {
    scale = scale_from_resources({reinterpret_cast<const char*>(data), count});
    XFree(data);
  }
  return scale;
}

}  // namespace velmora::platform::window_system
