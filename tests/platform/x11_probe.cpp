// The window tests' look at an X11 window and the screen.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "screen_probe.hpp"

namespace velmora::platform {
namespace {

// The atom names of the window's _NET_WM_STATE.
std::vector<std::string> net_wm_state(const NativeWindow& native) {
  auto* display = static_cast<Display*>(native.display);
  Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  // Reads up to 64 32-bit units of the property as atoms without deleting it. If the call fails or
  // returns no data, the list stays empty.
  if (XGetWindowProperty(display, native.window, state, 0, 64, False, XA_ATOM, &type, &format,
                         &count, &remaining, &data) == Success &&
      data) {
    // With format 32, Xlib returns each item as a C long, so the buffer is read as an array of
    // Atom rather than of 32-bit values.
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      // Each name is allocated by Xlib, so it is copied into the string and then freed.
      char* name = XGetAtomName(display, atoms[i]);
      names.emplace_back(name);
      XFree(name);
    }
    XFree(data);
  }
  return names;
}

}  // namespace

bool is_always_on_top(const NativeWindow& native) {
  const auto state = net_wm_state(native);
  return std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE") != state.end();
}

bool follows_root_properties(const NativeWindow& native) {
  auto* display = static_cast<Display*>(native.display);
  XWindowAttributes attributes{};
  // your_event_mask is the set of events this connection selected on the root window. The result
  // is therefore whether it asked for property changes there.
  XGetWindowAttributes(display, DefaultRootWindow(display), &attributes);
  return (attributes.your_event_mask & PropertyChangeMask) != 0;
}

std::vector<ScreenPixel> screen_under(const NativeWindow& native, int width, int height) {
  auto* display = static_cast<Display*>(native.display);
  Window root = DefaultRootWindow(display);
  int x = 0, y = 0;
  Window child;
  // The capture starts at the window's origin, translated into root coordinates.
  XTranslateCoordinates(display, native.window, root, 0, 0, &x, &y, &child);
  XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
  std::vector<ScreenPixel> pixels;
  // A failed capture returns an empty vector rather than width × height pixels.
  if (!image) return pixels;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      const unsigned long p = XGetPixel(image, i, j);
      // Red, green and blue come from bits 16-23, 8-15 and 0-7, so 0x336699 gives 51, 102 and 153.
      pixels.push_back({static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                        static_cast<int>(p & 0xFF)});
    }
  XDestroyImage(image);
  return pixels;
}

}  // namespace velmora::platform
