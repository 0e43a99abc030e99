#pragma once
// What the window shell asks of the system under SDL (one implementation per system:
// window_x11.cpp, window_win.cpp).

#include <SDL2/SDL.h>

#include <string>

#include "etw/result.hpp"
#include "platform/window/native_window.hpp"

namespace velmora::platform::window_system {

// Hints given before SDL's video starts. True when a visual with alpha was chosen for the
// window (only asked for when `transparent`).
bool prepare_video(bool transparent);
// Why SDL's video would not start, from SDL's error text.
std::string video_failure();
// Checks that `window` runs on the expected driver; whether it really got the alpha visual.
etw::Result<bool, std::string> check_window(SDL_Window* window, bool argb_chosen);
NativeWindow native_handles(SDL_Window* window, bool argb_visual);
// The window's scale factor: physical pixels per logical pixel.
double scale_factor(SDL_Window* window);

}  // namespace velmora::platform::window_system
