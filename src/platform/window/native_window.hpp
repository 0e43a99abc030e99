#pragma once
// The native handles of a window, as the GPU layer needs them to present into it.

#include <cstdint>

namespace velmora::platform {

struct NativeWindow {
  void* display = nullptr;   // the X11 Display* the window lives on
  uint64_t window = 0;       // the X11 window id
  bool argb_visual = false;  // the window has a 32-bit visual with alpha (per-pixel transparency)
};

}  // namespace velmora::platform
