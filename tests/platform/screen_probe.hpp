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

#ifndef _WIN32
// The window's connection is told of changes to the root window's properties.
bool follows_root_properties(const NativeWindow& native);
#endif

#ifdef _WIN32
// The window takes its pixels, with alpha, through UpdateLayeredWindow.
bool is_layered(const NativeWindow& native);
// The process sees physical pixels on every monitor (per-monitor DPI awareness).
bool is_per_monitor_dpi_aware();
// What the window says pressing the mouse at client point (x, y) does, as the system asks it:
// "move", "resize", "client" or "other".
std::string edge_at(const NativeWindow& native, int x, int y);
// The window's frame as the system keeps it: a sizing frame (the system resizes the window by its
// edges), a maximize box, and the sizes of the window and of its client area.
struct Frame {
  bool sizing = false;
  bool maximize_box = false;
  int window_width = 0, window_height = 0;
  int client_width = 0, client_height = 0;
};
Frame frame_of(const NativeWindow& native);
// Tells the window what the system tells it when it moves to a monitor of `dpi`, with the size
// the system suggests for it there; whether the window left that size to the system (the answer
// to WM_GETDPISCALEDSIZE).
bool move_to_dpi(const NativeWindow& native, int dpi, int width, int height);
#endif

}  // namespace velmora::platform
