#pragma once
// The presenter that copies finished frames, premultiplied, into a window with per-pixel
// transparency on this system: WindowPresenter(const NativeWindow&), then put(bgra, width,
// height, stride) for each frame.

#ifdef _WIN32
#include "platform/window/present_layered_win.hpp"
#else
#include "platform/window/present_x11.hpp"
#endif

namespace velmora::platform {

#ifdef _WIN32
using WindowPresenter = LayeredPresenter;
#else
using WindowPresenter = X11Presenter;
#endif

}  // namespace velmora::platform
