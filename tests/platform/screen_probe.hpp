#pragma once
// What the system says about a window, for the window tests (kept apart so the system's headers
// and macros stay out of the tests): x11_probe.cpp on X11, win_probe.cpp on Windows.

#include <string>
#include <vector>

#include "platform/window/native_window.hpp"

namespace velmora::platform {

// The window manager keeps the window above the others.
bool is_always_on_top(const NativeWindow& native);

struct ScreenPixel {
  int r, g, b;
};
// The screen as the compositor shows it, over the window's client area, row by row.
std::vector<ScreenPixel> screen_under(const NativeWindow& native, int width, int height);

#ifdef _WIN32
// The window takes its pixels, with alpha, through UpdateLayeredWindow.
bool is_layered(const NativeWindow& native);
// The process sees physical pixels on every monitor (per-monitor DPI awareness).
bool is_per_monitor_dpi_aware();
// What the window says pressing the mouse at client point (x, y) does, as the system asks it:
// "move", "resize", "client" or "other".
std::string edge_at(const NativeWindow& native, int x, int y);
#endif

}  // namespace velmora::platform
