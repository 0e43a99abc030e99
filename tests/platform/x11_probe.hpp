#pragma once
// What the X server says about a window, for the window tests (kept apart so Xlib's macros stay
// out of the tests).

#include <string>
#include <vector>

#include "platform/window/native_window.hpp"

namespace velmora::platform {

// The atom names of the window's _NET_WM_STATE.
std::vector<std::string> net_wm_state(const NativeWindow& native);

struct ScreenPixel {
  int r, g, b;
};
// The screen as the compositor shows it, over the window's client area, row by row.
std::vector<ScreenPixel> screen_under(const NativeWindow& native, int width, int height);

}  // namespace velmora::platform
