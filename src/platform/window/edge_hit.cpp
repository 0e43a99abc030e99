// The edges of a window without a frame.
#include "platform/window/edge_hit.hpp"

namespace velmora::platform {

SDL_HitTestResult edge_hit(int x, int y, int width, int height, bool resizable) {
  // At width 240 with kEdgeWidth 5, x from 0 to 4 is left and x from 235 to 239 is right; in a
  // window under 10 pixels wide, a point can be both.
  const bool left = x < kEdgeWidth, right = x >= width - kEdgeWidth;
  const bool top = y < kEdgeWidth, bottom = y >= height - kEdgeWidth;
  if (resizable) {
    if (top && left) return SDL_HITTEST_RESIZE_TOPLEFT;
    if (top && right) return SDL_HITTEST_RESIZE_TOPRIGHT;
    if (bottom && left) return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    if (bottom && right) return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
  }
  if (top) return SDL_HITTEST_DRAGGABLE;
  // Corners are tested first, so a resizable window's top corners resize it. Otherwise the whole
  // top strip drags, and the other edges stay the window's own.
  if (!resizable) return SDL_HITTEST_NORMAL;
  if (left) return SDL_HITTEST_RESIZE_LEFT;
  if (right) return SDL_HITTEST_RESIZE_RIGHT;
  if (bottom) return SDL_HITTEST_RESIZE_BOTTOM;
  return SDL_HITTEST_NORMAL;
}

}  // namespace velmora::platform
