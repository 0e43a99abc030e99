#pragma once
// What the window shell asks of the system under SDL (one implementation per system:
// window_x11.cpp, window_win.cpp).

#include <SDL2/SDL.h>

#include <optional>
#include <string>

#include "etw/result.hpp"
#include "platform/window/native_window.hpp"

namespace velmora::platform::window_system {

// Hints given before SDL's video starts. True when per-pixel transparency was chosen for the
// window (only asked for when `transparent`): a visual with alpha on X11, a layered window on
// Windows.
bool prepare_video(bool transparent);
// Why SDL's video would not start, from SDL's error text.
std::string video_failure();
// SDL's flags for the new window beyond the options' own (resizable, always on top); it is
// created hidden whatever these say.
Uint32 creation_flags(bool argb_chosen);
// Checks that `window` runs on the expected driver and finishes what the system needs for
// per-pixel transparency (`resizable` as the options say); whether the window has it. The caller
// sizes and shows the window afterwards.
etw::Result<bool, std::string> check_window(SDL_Window* window, bool argb_chosen, bool resizable);
NativeWindow native_handles(SDL_Window* window, bool argb_visual);
// The window's scale factor: physical pixels per logical pixel.
double scale_factor(SDL_Window* window);

// ---- the connection to the display (display_connection_x11.cpp; SDL's own on Windows) ----
// From now on the loss of the window's connection to its display does not end the process:
// lost_display() then names the display. Nothing on Windows.
void watch_connection(const NativeWindow& window);
// The display whose connection was lost, once it was; never on Windows.
std::optional<std::string> lost_display();
// The next event, waiting up to `timeout_ms` (-1: without end); false when none came in that
// time, and at once once the display is lost.
bool wait_event(SDL_Event& event, int timeout_ms);
// Wakes wait_event on the thread that waits: an event has been pushed.
void wake_wait();

}  // namespace velmora::platform::window_system
