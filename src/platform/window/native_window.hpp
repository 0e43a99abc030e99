#pragma once
// The native handles of a window, as the GPU layer needs them to present into it.

#include <cstdint>

namespace velmora::platform {

struct NativeWindow {
#ifdef _WIN32
  void* instance = nullptr;  // the HINSTANCE of the module that made the window
  void* hwnd = nullptr;      // the window's HWND
#else
  void* display = nullptr;  // the X11 Display* the window lives on
  uint64_t window = 0;      // the X11 window id
#endif
  // Per-pixel transparency: on X11 a 32-bit visual with alpha, on Windows a layered window.
  bool argb_visual = false;
};

}  // namespace velmora::platform
