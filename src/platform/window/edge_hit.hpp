#pragma once
// What pressing the mouse at a point of a window without a frame does: its top edge moves the
// window, the other edges and the corners resize it (when it is resizable), the rest is the
// window's own.

#include <SDL2/SDL.h>

namespace velmora::platform {

inline constexpr int kEdgeWidth = 5;  // pixels of each edge that move or resize the window

SDL_HitTestResult edge_hit(int x, int y, int width, int height, bool resizable);

}  // namespace velmora::platform
